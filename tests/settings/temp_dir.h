// SPDX-License-Identifier: GPL-3.0-or-later
// A scratch directory per test, and whole-file helpers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

// Owns a directory that lives exactly as long as the object, while the free functions below move
// file contents as raw bytes, so line endings reach a test untranslated.
class TempDir {
public:
    TempDir() {
        // mkdtemp overwrites the X characters in place, so this must be a writable array.
        char name[] = "/tmp/korvane-settings-XXXXXX";
        const char* made = ::mkdtemp(name);
        if (!made) throw std::runtime_error("mkdtemp failed");
        path_ = made;
    }
    ~TempDir() {
        // Takes the error in place of an exception, which must not leave a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the same directory twice.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Names in the directory, sorted, to see that no temporary file is left behind.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(path_))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    std::string path_;
};

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed ASSERT leaves only this helper; the calling test continues.
    ASSERT_TRUE(out.good()) << path;
}

// A file that cannot be opened reads as empty.
inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
