// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_replace.h"

#include "descriptor.h"
#include "profile_lock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace {

// Reads whole files and replaces them through a temporary file beside the target, which is
// written, flushed and then renamed over it. replaceFile() makes that temporary name and holds a
// lock on it; removeStaleTemporaries() finds leftovers through isTemporaryName() and uses the same
// lock to tell a dead save from a running one. writeInPlace() is the other way to save: it
// rewrites the existing inode, with no rename. The string results are empty on success and
// otherwise hold a reason built from errno.
std::string failure(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

// The result can be opened as a directory as it stands: "a/b.ini" gives "a", "b.ini" gives "." and
// "/b.ini" gives "/", where a plain cut would leave an empty string.
std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The umask can only be read by setting it, so it is cleared and put back at once. A mask of 022
// gives 0644. This is needed because mkostemp creates its file as 0600.
mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Writes all of `bytes` at the file offset; false with errno set on failure.
bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than asked, so each round goes on from `done`.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            // A return of zero sets no errno, so one is supplied for the caller's message; going
            // on instead could loop forever.
            errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Must match the number of X's in the template replaceFile() builds.
constexpr size_t kTemporarySuffix = 6; // mkstemp's XXXXXX

} // namespace

bool makeDirectories(const std::string& dir, unsigned mode) {
    // The search starts at 1 so that the root slash yields no empty part: "/a/b" creates "/a",
    // then "/a/b". At npos, substr gives the whole path, which is the last round.
    for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        const std::string part = dir.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), static_cast<mode_t>(mode)) != 0 &&
            errno != EEXIST)
            return false;
        if (slash == std::string::npos) break;
    }
    // mkdir also reports EEXIST when the name is a plain file, so the type is checked at the end.
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string readRest(int fd, std::string& bytes) {
    // Straight into the string: room for what the caller reserved (the file's size) and one
    // byte more, so that the end shows without another round; doubled when it fills.
    size_t used = bytes.size();
    // With 10000 bytes reserved and nothing read yet, the size becomes 10001: a file of 10000
    // bytes leaves one byte free, and the next read reports the end without any doubling.
    bytes.resize(std::max(bytes.capacity(), used + 4096) + 1);
    for (;;) {
        // Growing comes before reading, because a read of length zero returns 0 and would pass for
        // the end of the file.
        if (used == bytes.size()) bytes.resize(bytes.size() * 2);
        const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            bytes.clear();
            return failure("cannot read the file", errno);
        }
        if (n == 0) break;
        used += static_cast<size_t>(n);
    }
    bytes.resize(used);
    return {};
}

FileRead readWholeFile(const std::string& path) {
    FileRead result;
    LockedFile file(path, LockedFile::Mode::Shared);
    switch (file.status()) {
    case OpenStatus::Missing:
        // The status is still the default Missing, with no reason, so a caller can tell an absent
        // file from an unreadable one.
        return result;
    case OpenStatus::NotRegular:
    case OpenStatus::Failed:
        result.status = ReadStatus::Failed;
        result.reason = file.reason();
        return result;
    case OpenStatus::Ok:
        break;
    }
    result.bytes.reserve(static_cast<size_t>(file.info().st_size));
    result.reason = readRest(file.fd(), result.bytes);
    result.status = result.reason.empty() ? ReadStatus::Ok : ReadStatus::Failed;
    return result;
}

std::string resolveWriteTarget(const std::string& path) {
    std::string current = path;
    // The limit ends a cycle such as a to b to a, after which the path first given is returned.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        // A failing lstat ends the walk too: a link to a file that does not exist yet gives that
        // file's name, ready to be created.
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::vector<char> link(4096);
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        // readlink cuts a long target silently, so a full buffer counts as possibly incomplete.
        if (n < 0 || static_cast<size_t>(n) >= link.size()) return current;
        std::string next(link.data(), static_cast<size_t>(n));
        if (next.empty()) return current;
        // A relative link counts from the directory holding the link: "/a/x" pointing to "b/y"
        // leads to "/a/b/y".
        if (next.front() != '/') next = directoryOf(current) + "/" + next;
        current = next;
    }
    return path;
}

std::string replaceFile(const std::string& target, const std::string& bytes, bool* noTemporary) {
    if (noTemporary) *noTemporary = false;
    struct stat original {};
    const bool existed = ::stat(target.c_str(), &original) == 0;

    // The same directory keeps both names on one file system, which rename requires.
    std::string tempPath = directoryOf(target) + "/." + baseNameOf(target) + ".XXXXXX";
    std::vector<char> name(tempPath.begin(), tempPath.end());
    name.push_back('\0');
    Descriptor fd(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd.valid()) {
        const int error = errno;
        if (noTemporary) *noTemporary = error == EACCES || error == EPERM || error == EROFS;
        return failure("cannot create a temporary file in its directory", error);
    }
    tempPath.assign(name.data());
    ::flock(fd.get(), LOCK_EX); // a new file nobody else knows: never waits

    auto fail = [&](const char* what) {
        // Saved first, since unlink may overwrite errno.
        const int error = errno;
        ::unlink(tempPath.c_str());
        return failure(what, error);
    };

    // The mask drops the file type from st_mode and keeps the permission, set-id and sticky bits.
    const mode_t mode = existed ? (original.st_mode & 07777) : newFileMode();
    if (::fchmod(fd.get(), mode) != 0) return fail("cannot set the file's permissions");
    if (existed && ::geteuid() == 0 &&
        (original.st_uid != ::geteuid() || original.st_gid != ::getegid())) {
        // Keep the owner of a file that root saves; nothing is lost when this fails.
        if (::fchown(fd.get(), original.st_uid, original.st_gid) == 0)
            ::fchmod(fd.get(), mode); // fchown may clear set-id bits
    }

    if (!writeAll(fd.get(), bytes)) return fail("cannot write the file");
    // The contents must reach the disk before the rename, or a crash could leave the target's name
    // on an incomplete file.
    if (::fsync(fd.get()) != 0) return fail("cannot flush the file to disk");
    // The name goes before the descriptor (and its lock): a cleanup never sees it unlocked.
    if (::rename(tempPath.c_str(), target.c_str()) != 0) return fail("cannot replace the file");
    if (fd.closeNow() != 0) return failure("cannot close the file", errno);

    // Make the rename itself durable; the new file is complete either way.
    Descriptor dir(::open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) ::fsync(dir.get());
    return {};
}

std::string writeInPlace(int fd, const std::string& bytes) {
    // Reading the file beforehand leaves the offset at its end, so it is moved back first.
    if (::lseek(fd, 0, SEEK_SET) != 0) return failure("cannot write the file", errno);
    if (!writeAll(fd, bytes)) return failure("cannot write the file", errno);
    // Cutting comes after writing: 4 new bytes over 10 old ones leave 6 stale bytes that only this
    // call removes.
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
        return failure("cannot set the file's length", errno);
    if (::fsync(fd) != 0) return failure("cannot flush the file to disk", errno);
    return {};
}

// For the base "a.ini", ".a.ini.Ab12Cd" matches, while ".a.ini.bak" fails on its length and
// ".a.ini.old-01" on its hyphen.
bool isTemporaryName(const std::string& name, const std::string& base) {
    const std::string prefix = "." + base + ".";
    if (name.size() != prefix.size() + kTemporarySuffix || name.compare(0, prefix.size(), prefix))
        return false;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

int removeStaleTemporaries(const std::string& target) {
    const std::string dirPath = directoryOf(target);
    const std::string base = baseNameOf(target);
    DIR* dir = ::opendir(dirPath.c_str());
    if (!dir) return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!isTemporaryName(name, base)) continue;
        const std::string path = dirPath + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        // replaceFile() holds this lock while it writes, so failing to get it at once means a save
        // is still running.
        if (!fd.valid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue; // in use
        struct stat held {};
        // The name may have come to mean another file between lstat and open; a different inode is
        // left alone.
        if (::fstat(fd.get(), &held) != 0 || held.st_ino != st.st_ino) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}
