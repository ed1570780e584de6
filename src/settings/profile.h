// SPDX-License-Identifier: GPL-3.0-or-later
// An INI profile file, read and written the way the Windows private-profile functions do,
// with crash-safe saving that keeps every other byte of the file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class IniIndex;

// What kept a write from happening, for a caller that words it its own way.
enum class SaveProblem {
    None,
    ReadOnly,   // the user may not write the file: it was left byte for byte as it was
    NotRegular, // a FIFO, a device, a directory: never opened for writing
    Other,
};

// Outcome of a write: ok, or the path and the reason for the user.
struct SaveResult {
    bool ok = true;
    std::string path;
    std::string reason;
    SaveProblem problem = SaveProblem::None;
    // Set when the file was written in place (its folder takes no new files): where the copy
    // of its previous bytes was kept.
    std::string backup;
};

struct ProfileEntry {
    std::string section;
    std::string key;
    std::string value;
};

// The values and sections of a profile as they are: the file's through the profile cache, or,
// for a save deciding what to write, the bytes it holds under the save's lock.
class ProfileValues {
public:
    // The key's value as IniDocument::value() gives it; nothing when the key, its section or the
    // file is absent (an unreadable file reads as an empty one).
    virtual std::optional<std::string> value(std::string_view section,
                                             std::string_view key) const = 0;
    // The section names in file order, as IniIndex::sections() lists them.
    virtual std::vector<std::string> sections() const = 0;
    virtual bool hasSection(std::string_view section) const = 0;

protected:
    ~ProfileValues() = default;
};

// Copies the key's value (or `defaultValue` without its trailing blanks, null reading as empty,
// when there is none) into buffer, cut to size - 1 characters and terminated; returns the number
// of characters copied. size 0 copies nothing.
size_t readIniString(const ProfileValues& values, std::string_view section, std::string_view key,
                     const char* defaultValue, char* buffer, size_t size);
// Leading blanks, optional sign, decimal digits; no digits or absent key -> fallback.
// The low 16 bits of the number.
int16_t readIniInt(const ProfileValues& values, std::string_view section, std::string_view key,
                   int fallback);

class Profile final : public ProfileValues {
public:
    explicit Profile(std::string path);
    const std::string& path() const { return path_; }

    // Read through the profile cache: the file is parsed once while it stays as it is.
    std::optional<std::string> value(std::string_view section, std::string_view key) const override;
    std::vector<std::string> sections() const override;
    bool hasSection(std::string_view section) const override;

    // readIniString and readIniInt on this profile. A missing or unreadable file, section or key
    // gives the default.
    size_t ReadIniString(const std::string& section, const std::string& key,
                         const char* defaultValue, char* buffer, size_t size) const {
        return readIniString(*this, section, key, defaultValue, buffer, size);
    }
    int16_t ReadIniInt(const std::string& section, const std::string& key, int fallback) const {
        return readIniInt(*this, section, key, fallback);
    }

    // Writes all entries in one crash-safe replace of the file. An entry that would forge
    // lines (see IniDocument::refusal) refuses the whole write; nothing is changed then.
    // Each write edits and replaces the file under an advisory lock that every Korvane
    // shares, on the file as it is then (read again when it changed since it was read), so a
    // key another program saved meanwhile is kept. A file the user may
    // not write, or one that is not a regular file, is left as it was and the result says
    // why. Where its folder takes no temporary file the file is written in place, after a
    // copy of its old bytes has been kept in the backup directory. When the entries leave the
    // file as it is, nothing is written.
    SaveResult writeValues(const std::vector<ProfileEntry>& entries);

    // As writeValues, with the entries that `plan` gives for the file as it is under the lock:
    // what to write can depend on what is there without another read. `plan` must not read
    // through the profile cache (a Profile's own reads included); it reads `current`.
    using Plan = std::function<std::vector<ProfileEntry>(const ProfileValues& current)>;
    SaveResult update(const Plan& plan);

    // Takes the key out of the section (every line of it there, as IniDocument::remove() does),
    // in one crash-safe replace under the same lock; every other byte stays. Ok without a write
    // when the key is not there.
    SaveResult removeKey(const std::string& section, const std::string& key);

    // When the file has no such section at all, appends `lines` (a section's header and
    // body) at its end; every other byte stays. Ok without a write when the section is there.
    SaveResult addSectionIfMissing(const std::string& section,
                                   const std::vector<std::string>& lines);

    // Why a write would fail now (read-only, not a regular file, folder and file not
    // writable), without writing: ok when a write can be tried.
    SaveResult checkWritable() const;

    // Where the copy of the old bytes goes before an in-place write; by default
    // $XDG_STATE_HOME/korvane (~/.local/state/korvane).
    void setBackupDirectory(std::string dir) { backupDirectory_ = std::move(dir); }
    // The copy's full path for this profile.
    std::string backupPath() const;

private:
    // What an edit makes of the file: its new bytes, nothing when it stays as it is, or why it
    // is refused.
    struct Edited {
        std::optional<std::string> bytes;
        std::string refused;
    };
    SaveResult modify(const std::function<Edited(IniIndex&)>& edit);

    std::string path_;
    std::string backupDirectory_;
};

// The integer reading of ReadIniInt, on a value's text.
int16_t parseIniInt(std::string_view text, int fallback);
