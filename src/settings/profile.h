// An INI profile file, read and written the way the Windows private-profile functions do,
// with crash-safe saving that keeps every other byte of the file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class IniDocument;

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

class Profile {
public:
    explicit Profile(std::string path);
    const std::string& path() const { return path_; }

    // Copies the value (or `defaultValue` without its trailing blanks; null reads as empty)
    // into buffer, cut to size - 1 characters and terminated; returns the number of
    // characters copied. size 0 copies nothing. A missing or unreadable file, section or key
    // gives the default.
    size_t ReadIniString(const std::string& section, const std::string& key,
                         const char* defaultValue, char* buffer, size_t size) const;

    // Leading blanks, optional sign, decimal digits; no digits or absent key -> fallback.
    // The low 16 bits of the number.
    int16_t ReadIniInt(const std::string& section, const std::string& key, int fallback) const;

    // Writes all entries in one crash-safe replace of the file. An entry that would forge
    // lines (see IniDocument::refusal) refuses the whole write; nothing is changed then.
    // Each write reads, edits and replaces the file under an advisory lock that every
    // Korvane shares, so a key another program saved meanwhile is kept. A file the user may
    // not write, or one that is not a regular file, is left as it was and the result says
    // why. Where its folder takes no temporary file the file is written in place, after a
    // copy of its old bytes has been kept in backupDirectory().
    SaveResult writeValues(const std::vector<ProfileEntry>& entries);

    // When the file has no such section at all, appends `lines` (a section's header and
    // body) at its end; every other byte stays. Ok without a write when the section is there.
    SaveResult addSectionIfMissing(const std::string& section,
                                   const std::vector<std::string>& lines);

    // Why a write would fail now (read-only, not a regular file, folder and file not
    // writable), without writing: ok when a write can be tried.
    SaveResult checkWritable() const;

    // Where the copy of the old bytes goes before an in-place write; by default
    // $XDG_STATE_HOME/korvane (~/.local/state/korvane).
    const std::string& backupDirectory() const { return backupDirectory_; }
    void setBackupDirectory(std::string dir) { backupDirectory_ = std::move(dir); }
    // The copy's full path for this profile.
    std::string backupPath() const;

private:
    SaveResult modify(const std::function<void(IniDocument&)>& edit);

    std::string path_;
    std::string backupDirectory_;
};

// The integer reading of ReadIniInt, on a value's text.
int16_t parseIniInt(std::string_view text, int fallback);
