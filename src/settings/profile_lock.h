// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the profile without ever blocking on something that is not a regular file, and
// the advisory lock that serialises every read-modify-replace of it across processes.
#pragma once

#include "descriptor.h"

#include <string>

#include <sys/stat.h>

// Why `st` (a file that exists) is not one the profile may be: empty for a regular file.
std::string notRegularReason(const struct stat& st);

enum class OpenStatus { Ok, Missing, NotRegular, Failed };

// A profile file opened for reading (never blocking: FIFOs and devices are refused by their
// type before and after the open) and locked with flock(). The lock is on the file's inode;
// a save replaces the inode, so the lock is taken again until the path still names the
// locked file. Released when the object goes.
class LockedFile {
public:
    enum class Mode { Shared, Exclusive };
    // Exclusive with `create`: a missing file is created empty (umask mode) so that there is
    // something to lock; `created()` tells.
    LockedFile(const std::string& path, Mode mode, bool create = false);

    OpenStatus status() const { return status_; }
    const std::string& reason() const { return reason_; } // NotRegular and Failed
    int fd() const { return fd_.get(); }
    const struct stat& info() const { return st_; }
    bool created() const { return created_; }

private:
    OpenStatus status_ = OpenStatus::Failed;
    std::string reason_;
    Descriptor fd_;
    struct stat st_ {};
    bool created_ = false;
};

// Takes flock(fd, operation) within a few seconds, or gives false (errno set). A save holds
// the lock for milliseconds; a program stopped while holding it does not hang ours.
bool lockWithin(int fd, int operation);
