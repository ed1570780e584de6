// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile_lock.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>

namespace {

std::string failure(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

std::string notRegularReason(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return {};
    if (S_ISDIR(st.st_mode)) return "it is a directory";
    if (S_ISFIFO(st.st_mode)) return "it is a named pipe (FIFO), not a regular file";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "it is a device, not a regular file";
    if (S_ISSOCK(st.st_mode)) return "it is a socket, not a regular file";
    return "it is not a regular file";
}

bool lockWithin(int fd, int operation) {
    constexpr int kTries = 2500; // 2 ms apart: five seconds
    for (int i = 0;; ++i) {
        if (::flock(fd, operation | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK || i == kTries) return false;
        const timespec pause{0, 2'000'000};
        ::nanosleep(&pause, nullptr);
    }
}

LockedFile::LockedFile(const std::string& path, Mode mode, bool create) {
    const int operation = mode == Mode::Exclusive ? LOCK_EX : LOCK_SH;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The type is checked before the open, so a FIFO or a device is never opened at all;
        // O_NONBLOCK covers one swapped in between, and fstat() decides.
        struct stat named {};
        if (::stat(path.c_str(), &named) != 0) {
            if (errno != ENOENT) {
                reason_ = failure("cannot examine the file", errno);
                return;
            }
            if (!create) {
                status_ = OpenStatus::Missing;
                return;
            }
            Descriptor made(::open(path.c_str(),
                                   O_RDWR | O_CREAT | O_EXCL | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                                   newFileMode()));
            if (!made.valid()) {
                if (errno == EEXIST) continue; // another program made it: lock theirs
                reason_ = failure("cannot create the file", errno);
                return;
            }
            created_ = true;
            fd_ = std::move(made);
        } else {
            if (const std::string why = notRegularReason(named); !why.empty()) {
                status_ = OpenStatus::NotRegular;
                reason_ = why;
                return;
            }
            // A writer opens for writing where it may: NFS grants an exclusive lock only then.
            const int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
            if (mode == Mode::Exclusive) fd_ = Descriptor(::open(path.c_str(), O_RDWR | flags));
            if (!fd_.valid()) fd_ = Descriptor(::open(path.c_str(), O_RDONLY | flags));
            if (!fd_.valid()) {
                if (errno == ENOENT) continue; // replaced or removed in between
                if (errno == ENXIO) {
                    status_ = OpenStatus::NotRegular;
                    reason_ = "it is not a regular file";
                    return;
                }
                reason_ = failure("cannot open the file", errno);
                return;
            }
            created_ = false;
        }
        if (::fstat(fd_.get(), &st_) != 0) {
            reason_ = failure("cannot examine the file", errno);
            return;
        }
        if (const std::string why = notRegularReason(st_); !why.empty()) {
            status_ = OpenStatus::NotRegular;
            reason_ = why;
            return;
        }
        if (!lockWithin(fd_.get(), operation)) {
            if (errno == EWOULDBLOCK) {
                reason_ = "another program keeps the file locked";
                return;
            }
            // A file system without locks (some network ones): go on as without a lock.
            status_ = OpenStatus::Ok;
            return;
        }
        // The lock counts only while the path still names the locked inode: a save that held
        // it before us may have renamed a new file over it.
        struct stat now {};
        if (::stat(path.c_str(), &now) == 0 && sameFile(now, st_)) {
            ::fstat(fd_.get(), &st_); // size and times as they are under the lock
            status_ = OpenStatus::Ok;
            return;
        }
        fd_ = Descriptor();
    }
    reason_ = "the file keeps being replaced by another program";
}
