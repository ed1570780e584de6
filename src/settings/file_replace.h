// Reading a whole file, and replacing one so that a crash or a failed write never leaves it
// half written.
#pragma once

#include <string>

enum class ReadStatus { Ok, Missing, Failed };

struct FileRead {
    ReadStatus status = ReadStatus::Missing;
    std::string bytes;
    std::string reason; // when Failed
};

FileRead readWholeFile(const std::string& path);

// Where a write to `path` lands: symlinks followed to their final target (which need not
// exist yet). Gives `path` itself when it is no symlink or the chain is too long.
std::string resolveWriteTarget(const std::string& path);

// Writes `bytes` into a temporary file beside `target`, flushes it to disk, gives it the
// permissions of the file it replaces (or those of a new file), and renames it over
// `target`. On failure the temporary file is removed, `target` is untouched, and the
// reason is returned; empty means success.
std::string replaceFile(const std::string& target, const std::string& bytes);
