// SPDX-License-Identifier: GPL-3.0-or-later
// The parsed profile, kept between reads while the file stays the same file with the same
// size and time stamps, so that a start-up's many reads cost one parse and an edit made
// outside the program is still seen at the next read.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t mtimeNs = 0;
    int64_t ctimeNs = 0; // a tool that puts the old mtime back still changes this one
    bool operator==(const FileIdentity&) const = default;
};
FileIdentity identityOf(const struct stat& st);

class IniIndex;

namespace profile_cache {

// The key's value in the file at `path`, as IniDocument::value() gives it; nothing when the
// key is absent or the file absent, unreadable or not a regular file (all of which read as
// an empty profile).
std::optional<std::string> value(const std::string& path, std::string_view section,
                                 std::string_view key);
// The file's section names as IniIndex::sections() lists them, and whether it has a section.
std::vector<std::string> sections(const std::string& path);
bool hasSection(const std::string& path, std::string_view section);

// For a save that holds the exclusive lock of the file at `path`, open as `fd` (`st` its
// fstat): calls `use` with the index of the file as it is now, which later reads then find
// kept. The index kept for the file serves while the file has not changed since; only a file
// that has is read and parsed again. Empty on success, else why the file could not be read.
// `use` runs with the cache held and must not read through it.
std::string underLock(const std::string& path, int fd, const struct stat& st,
                      const std::function<void(IniIndex&)>& use);

struct Counts {
    long reads = 0;  // passes over a whole file
    long parses = 0; // files indexed
};
Counts counts();
void reset(); // forgets every file and zeroes the counts

} // namespace profile_cache
