// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile_cache.h"

#include "ini_index.h"
#include "profile_lock.h"

#include <cerrno>
#include <ctime>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <sys/vfs.h>
#include <unistd.h>

namespace {

int64_t nanoseconds(const timespec& t) {
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

int64_t wallClockNs() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

// A change made in the same clock tick as the file's last one can leave every time stamp as
// it was. A file read less than a margin after its last modification is therefore read again
// at each read until the margin has passed. On the local file systems
// below time stamps move at least every 10 ms; elsewhere (FAT keeps times to 2 s, a network
// server stamps with its own clock) the margin is longer.
int64_t settleMarginNs(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) == 0) {
        switch (static_cast<unsigned long>(fs.f_type)) {
        case 0xEF53:     // ext2, ext3, ext4
        case 0x01021994: // tmpfs
        case 0x9123683E: // btrfs
        case 0x58465342: // xfs
        case 0xF2F52010: // f2fs
        case 0x794C7630: // overlayfs
            return 100'000'000;
        default:
            break;
        }
    }
    return 2'100'000'000;
}

struct Entry {
    FileIdentity identity;
    std::unique_ptr<IniIndex> index;
    bool settled = false;
};

struct Cache {
    std::mutex mutex;
    std::unordered_map<std::string, Entry> entries;
    profile_cache::Counts counts;
};

Cache& cache() {
    static Cache c;
    return c;
}

constexpr size_t kMaxFiles = 4;

} // namespace

FileIdentity identityOf(const struct stat& st) {
    FileIdentity id;
    id.device = static_cast<uint64_t>(st.st_dev);
    id.inode = static_cast<uint64_t>(st.st_ino);
    id.size = static_cast<int64_t>(st.st_size);
    id.mtimeNs = nanoseconds(st.st_mtim);
    id.ctimeNs = nanoseconds(st.st_ctim);
    return id;
}

namespace {

// Reads the open file as pread() does.
IniIndex::Reader readerOf(int fd) {
    return [fd](size_t offset, char* into, size_t size) -> long {
        for (;;) {
            const ssize_t n = ::pread(fd, into, size, static_cast<off_t>(offset));
            if (n >= 0 || errno != EINTR) return static_cast<long>(n);
        }
    };
}

// Reads the file at `path` while it is the file `identity` names, each read under the shared
// lock; fails (-1) once it is another.
IniIndex::Reader readerOf(const std::string& path, const FileIdentity& identity) {
    return [path, identity](size_t offset, char* into, size_t size) -> long {
        LockedFile file(path, LockedFile::Mode::Shared);
        if (file.status() != OpenStatus::Ok || !(identityOf(file.info()) == identity)) return -1;
        return readerOf(file.fd())(offset, into, size);
    };
}

// Indexes the open file, `st` its fstat, and keeps the index for `path`; null when the file
// cannot be read. Called with the mutex held.
IniIndex* parse(Cache& c, const std::string& path, int fd, const struct stat& st) {
    const int64_t readStart = wallClockNs();
    ++c.counts.reads;
    ++c.counts.parses;
    const FileIdentity identity = identityOf(st);
    auto index = std::make_unique<IniIndex>(static_cast<size_t>(st.st_size), readerOf(fd));
    if (!index->ok()) {
        c.entries.erase(path);
        return nullptr;
    }
    index->readThrough(readerOf(path, identity));
    auto it = c.entries.find(path);
    if (it == c.entries.end()) {
        if (c.entries.size() >= kMaxFiles) c.entries.clear();
        it = c.entries.emplace(path, Entry{}).first;
    }
    it->second.identity = identity;
    it->second.index = std::move(index);
    it->second.settled = readStart - identity.mtimeNs >= settleMarginNs(fd);
    return it->second.index.get();
}

// The index of the file as it is now, or null; called with the mutex held.
IniIndex* current(Cache& c, const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        c.entries.erase(path);
        return nullptr;
    }
    auto it = c.entries.find(path);
    if (it != c.entries.end() && it->second.settled && it->second.identity == identityOf(st))
        return it->second.index.get();
    LockedFile file(path, LockedFile::Mode::Shared);
    if (file.status() != OpenStatus::Ok) {
        c.entries.erase(path);
        return nullptr;
    }
    return parse(c, path, file.fd(), file.info());
}

// What `get` gives from the file's index; when a section had to be read and the file was no
// longer the one indexed, from a new index of it. Called with the mutex held.
template <typename Get>
auto lookUp(Cache& c, const std::string& path, Get&& get)
    -> decltype(get(std::declval<IniIndex&>())) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        IniIndex* index = current(c, path);
        if (!index) return {};
        auto found = get(*index);
        if (index->ok()) return found;
        c.entries.erase(path);
    }
    return {};
}

} // namespace

namespace profile_cache {

std::optional<std::string> value(const std::string& path, std::string_view section,
                                 std::string_view key) {
    Cache& c = cache();
    std::lock_guard guard(c.mutex);
    return lookUp(c, path, [&](IniIndex& index) { return index.value(section, key); });
}

std::vector<std::string> sections(const std::string& path) {
    Cache& c = cache();
    std::lock_guard guard(c.mutex);
    return lookUp(c, path, [](IniIndex& index) { return index.sections(); });
}

bool hasSection(const std::string& path, std::string_view section) {
    Cache& c = cache();
    std::lock_guard guard(c.mutex);
    return lookUp(c, path, [&](IniIndex& index) { return index.hasSection(section); });
}

std::string underLock(const std::string& path, int fd, const struct stat& st,
                      const std::function<void(IniIndex&)>& use) {
    Cache& c = cache();
    std::lock_guard guard(c.mutex);
    const FileIdentity identity = identityOf(st);
    // Kept and settled, an index whose file has the same identity is of the same bytes, as for
    // any read; the save writes nothing that it did not find through the index.
    auto it = c.entries.find(path);
    IniIndex* index = it != c.entries.end() && it->second.settled && it->second.identity == identity
                          ? it->second.index.get()
                          : parse(c, path, fd, st);
    const std::string failed = "cannot read the file";
    if (!index) return failed;
    // Through the locked descriptor: opening the file again would wait for our own lock.
    index->readThrough(readerOf(fd));
    use(*index);
    if (!index->ok()) {
        c.entries.erase(path);
        return failed;
    }
    index->readThrough(readerOf(path, identity));
    return {};
}

Counts counts() {
    std::lock_guard guard(cache().mutex);
    return cache().counts;
}

void reset() {
    std::lock_guard guard(cache().mutex);
    cache().entries.clear();
    cache().counts = {};
}

} // namespace profile_cache
