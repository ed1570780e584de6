// An INI profile file, read and written the way the Windows private-profile functions do,
// with crash-safe saving that keeps every other byte of the file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Outcome of a write: ok, or the path and the reason for the user.
struct SaveResult {
    bool ok = true;
    std::string path;
    std::string reason;
};

struct ProfileEntry {
    std::string section;
    std::string key;
    std::string value;
};

class Profile {
public:
    explicit Profile(std::string path);
    const std::string& path() const { return path_; }

    // Copies the value (or `defaultValue`; null reads as empty) into buffer, cut to size - 1
    // characters and terminated; returns the number of characters copied. size 0 copies
    // nothing. A missing or unreadable file, section or key gives the default.
    size_t ReadIniString(const std::string& section, const std::string& key,
                         const char* defaultValue, char* buffer, size_t size) const;

    // Leading blanks, optional sign, decimal digits; no digits or absent key -> fallback.
    // The low 16 bits of the number.
    int16_t ReadIniInt(const std::string& section, const std::string& key, int fallback) const;

    // Writes value as "%d", creating file, section and key as needed.
    SaveResult WriteIniInt(const std::string& section, const std::string& key, int16_t value);

    // Writes all entries in one crash-safe replace of the file. An entry that would forge
    // lines (see IniDocument::refusal) refuses the whole write; nothing is changed then.
    SaveResult writeValues(const std::vector<ProfileEntry>& entries);

private:
    std::string path_;
};

// The integer reading of ReadIniInt, on a value's text.
int16_t parseIniInt(std::string_view text, int fallback);
