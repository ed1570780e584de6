// SPDX-License-Identifier: GPL-3.0-or-later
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

// Never blocks: anything but a regular file (a FIFO, a device) is refused by its type.
FileRead readWholeFile(const std::string& path);

// mkdir -p, new directories with `mode`; true when the directory exists afterwards.
bool makeDirectories(const std::string& dir, unsigned mode);

// Reads what is left of an open file; empty on success, else the reason.
std::string readRest(int fd, std::string& bytes);

// Where a write to `path` lands: symlinks followed to their final target (which need not
// exist yet). Gives `path` itself when it is no symlink or the chain is too long.
std::string resolveWriteTarget(const std::string& path);

// Writes `bytes` into a temporary file beside `target`, flushes it to disk, gives it the
// permissions of the file it replaces (or those of a new file), and renames it over
// `target`. On failure the temporary file is removed, `target` is untouched, and the
// reason is returned; empty means success. `noTemporary`, when given, tells whether the
// failure was that the directory does not let a temporary file be made (permissions or a
// read-only file system), the case in which a save writes in place instead.
// The temporary file is flock()ed while it exists, so that a cleanup never takes one that
// a running save is writing.
std::string replaceFile(const std::string& target, const std::string& bytes,
                        bool* noTemporary = nullptr);

// Overwrites the open file `fd` with `bytes` (its own inode: owner, mode and links kept),
// cuts it to that length and flushes it. Empty on success, else the reason.
std::string writeInPlace(int fd, const std::string& bytes);

// Whether `name` is one of the temporary names replaceFile() gives beside a file called
// `base`.
bool isTemporaryName(const std::string& name, const std::string& base);

// Removes temporary files that replaceFile() left beside `target` (a save that was killed)
// and that no running save holds. Returns how many went. Failures are ignored.
int removeStaleTemporaries(const std::string& target);
