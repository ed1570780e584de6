// The parsed profile, kept between reads while the file stays the same file with the same
// size and time stamps, so that a start-up's many reads cost one parse and an edit made
// outside the program is still seen at the next read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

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

namespace profile_cache {

// The key's value in the file at `path`, as IniDocument::value() gives it; nothing when the
// key is absent or the file absent, unreadable or not a regular file (all of which read as
// an empty profile).
std::optional<std::string> value(const std::string& path, std::string_view section,
                                 std::string_view key);

struct Counts {
    long reads = 0;  // files read from disk
    long parses = 0; // files indexed
};
Counts counts();
void reset(); // forgets every file and zeroes the counts

} // namespace profile_cache
