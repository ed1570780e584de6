#include "profile_cache.h"

#include "file_replace.h"
#include "ini_index.h"
#include "profile_lock.h"

#include <ctime>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <sys/vfs.h>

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
// it was. A file read less than a margin after its last modification is therefore checked
// against its bytes at each read until the margin has passed. On the local file systems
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

    const int64_t readStart = wallClockNs();
    LockedFile file(path, LockedFile::Mode::Shared);
    std::string bytes;
    if (file.status() == OpenStatus::Ok) {
        bytes.reserve(static_cast<size_t>(file.info().st_size));
        ++c.counts.reads;
    }
    if (file.status() != OpenStatus::Ok || !readRest(file.fd(), bytes).empty()) {
        c.entries.erase(path);
        return nullptr;
    }
    const FileIdentity identity = identityOf(file.info());
    const bool settled = readStart - identity.mtimeNs >= settleMarginNs(file.fd());

    if (it != c.entries.end() && it->second.identity == identity &&
        it->second.index->bytes() == bytes) {
        it->second.settled = settled;
        return it->second.index.get();
    }

    ++c.counts.parses;
    if (it == c.entries.end()) {
        if (c.entries.size() >= kMaxFiles) c.entries.clear();
        it = c.entries.emplace(path, Entry{}).first;
    }
    it->second.identity = identity;
    it->second.index = std::make_unique<IniIndex>(std::move(bytes));
    it->second.settled = settled;
    return it->second.index.get();
}

} // namespace

namespace profile_cache {

std::optional<std::string> value(const std::string& path, std::string_view section,
                                 std::string_view key) {
    Cache& c = cache();
    std::lock_guard guard(c.mutex);
    IniIndex* index = current(c, path);
    if (!index) return std::nullopt;
    return index->value(section, key);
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
