#include "profile_cache.h"

#include "file_replace.h"
#include "profile_lock.h"

#include <ctime>
#include <mutex>
#include <unordered_map>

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
// it was (and FAT keeps times to 2 s). A file read less than this after its last
// modification is checked against its bytes at each read until the margin has passed.
constexpr int64_t kSettleNs = 2'100'000'000;

struct Entry {
    FileIdentity identity;
    std::shared_ptr<const IniDocument::Lookup> table;
    bool settled = false;
    std::string bytes; // kept only while not settled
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

namespace profile_cache {

std::shared_ptr<const IniDocument::Lookup> lookup(const std::string& path) {
    Cache& c = cache();
    std::lock_guard guard(c.mutex);

    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        c.entries.erase(path);
        return nullptr;
    }
    auto it = c.entries.find(path);
    if (it != c.entries.end() && it->second.settled && it->second.identity == identityOf(st))
        return it->second.table;

    const int64_t readStart = wallClockNs();
    LockedFile file(path, LockedFile::Mode::Shared);
    if (file.status() != OpenStatus::Ok) {
        c.entries.erase(path);
        return nullptr;
    }
    std::string bytes;
    bytes.reserve(static_cast<size_t>(file.info().st_size));
    ++c.counts.reads;
    if (!readRest(file.fd(), bytes).empty()) {
        c.entries.erase(path);
        return nullptr;
    }
    const FileIdentity identity = identityOf(file.info());
    const bool settled = readStart - identity.mtimeNs >= kSettleNs;

    if (it != c.entries.end() && it->second.identity == identity && it->second.bytes == bytes) {
        it->second.settled = settled;
        if (settled) it->second.bytes.clear();
        return it->second.table;
    }

    ++c.counts.parses;
    auto table = std::make_shared<const IniDocument::Lookup>(IniDocument(bytes).lookupTable());
    if (it == c.entries.end()) {
        if (c.entries.size() >= kMaxFiles) c.entries.clear();
        it = c.entries.emplace(path, Entry{}).first;
    }
    Entry& e = it->second;
    e.identity = identity;
    e.table = table;
    e.settled = settled;
    e.bytes = settled ? std::string() : std::move(bytes);
    return table;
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
