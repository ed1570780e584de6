#include "file_replace.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string failure(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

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

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now and reports the result, which for a written file can carry a write error.
    int closeNow() {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

FileRead readWholeFile(const std::string& path) {
    FileRead result;
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) return result;
        result.status = ReadStatus::Failed;
        result.reason = failure("cannot open the file", errno);
        return result;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        result.status = ReadStatus::Failed;
        result.reason = failure("cannot examine the file", errno);
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.status = ReadStatus::Failed;
        result.reason = S_ISDIR(st.st_mode) ? "it is a directory" : "it is not a regular file";
        return result;
    }
    std::vector<char> chunk(65536);
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            result.status = ReadStatus::Failed;
            result.reason = failure("cannot read the file", errno);
            result.bytes.clear();
            return result;
        }
        if (n == 0) break;
        result.bytes.append(chunk.data(), static_cast<size_t>(n));
    }
    result.status = ReadStatus::Ok;
    return result;
}

std::string resolveWriteTarget(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::vector<char> link(4096);
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<size_t>(n) >= link.size()) return current;
        std::string next(link.data(), static_cast<size_t>(n));
        if (next.empty()) return current;
        if (next.front() != '/') next = directoryOf(current) + "/" + next;
        current = next;
    }
    return path;
}

std::string replaceFile(const std::string& target, const std::string& bytes) {
    struct stat original {};
    const bool existed = ::stat(target.c_str(), &original) == 0;

    std::string tempPath = directoryOf(target) + "/." + baseNameOf(target) + ".XXXXXX";
    std::vector<char> name(tempPath.begin(), tempPath.end());
    name.push_back('\0');
    Descriptor fd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd.get() < 0) return failure("cannot create a temporary file in its directory", errno);
    tempPath.assign(name.data());

    auto fail = [&](const char* what) {
        const int error = errno;
        ::unlink(tempPath.c_str());
        return failure(what, error);
    };

    const mode_t mode = existed ? (original.st_mode & 07777) : newFileMode();
    if (::fchmod(fd.get(), mode) != 0) return fail("cannot set the file's permissions");
    if (existed && ::geteuid() == 0 &&
        (original.st_uid != ::geteuid() || original.st_gid != ::getegid())) {
        // Keep the owner of a file that root saves; nothing is lost when this fails.
        if (::fchown(fd.get(), original.st_uid, original.st_gid) == 0)
            ::fchmod(fd.get(), mode); // fchown may clear set-id bits
    }

    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write the file");
        }
        if (n == 0) {
            errno = EIO;
            return fail("cannot write the file");
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd.get()) != 0) return fail("cannot flush the file to disk");
    if (fd.closeNow() != 0) return fail("cannot close the file");
    if (::rename(tempPath.c_str(), target.c_str()) != 0) return fail("cannot replace the file");

    // Make the rename itself durable; the new file is complete either way.
    Descriptor dir(::open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    return {};
}
