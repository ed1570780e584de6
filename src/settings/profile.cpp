// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile.h"

#include "file_replace.h"
#include "ini_document.h"
#include "ini_index.h"
#include "ini_location.h"
#include "profile_cache.h"
#include "profile_lock.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A path without a slash is already a bare name; "/a/b.ini" gives "b.ini".
std::string baseNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The root needs its own case: for "/x.ini" the slash is at 0 and substr(0, 0) would give an empty
// path instead of "/".
std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Empty when the user may write the existing file at `path`, else why not. A file with no
// write permission for anyone counts as read-only for root too, as a read-only file does
// on Windows.
std::string readOnlyReason(const std::string& path, const struct stat& st) {
    // AT_EACCESS asks with the effective ids, the ones an open() is judged by; without it the real
    // ids would count.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return std::string("the file is read-only (") + std::strerror(errno) + ")";
    // Root passes the test above even on mode 0444, so the bits themselves are looked at: 0444 &
    // 0222 is 0.
    if ((st.st_mode & 0222) == 0) return "the file is read-only (no write permission)";
    return {};
}

// The bytes a save holds under its lock, as a plan reads them.
class LockedValues final : public ProfileValues {
public:
    // The index is borrowed, so this object is good only while the edit callback that received the
    // index runs.
    explicit LockedValues(IniIndex& index) : index_(index) {}
    std::optional<std::string> value(std::string_view section,
                                     std::string_view key) const override {
        return index_.value(section, key);
    }
    std::vector<std::string> sections() const override { return index_.sections(); }
    bool hasSection(std::string_view section) const override { return index_.hasSection(section); }

private:
    IniIndex& index_;
};

// Stops at the first refused entry, so the text names one entry even when several are bad. An
// empty list is never refused.
std::string refusalOf(const std::vector<ProfileEntry>& entries) {
    for (const ProfileEntry& e : entries)
        if (const std::string why = IniDocument::refusal(e.section, e.key, e.value); !why.empty())
            return "refused to write [" + e.section + "] " + e.key + ": " + why;
    return {};
}

} // namespace

Profile::Profile(std::string path)
    : path_(std::move(path)), backupDirectory_(defaultBackupDirectory()) {}

std::string Profile::backupPath() const {
    return backupDirectory_ + "/" + baseNameOf(resolveWriteTarget(path_)) + ".bak";
}

std::optional<std::string> Profile::value(std::string_view section, std::string_view key) const {
    return profile_cache::value(path_, section, key);
}

std::vector<std::string> Profile::sections() const {
    return profile_cache::sections(path_);
}

bool Profile::hasSection(std::string_view section) const {
    return profile_cache::hasSection(path_, section);
}

size_t readIniString(const ProfileValues& values, std::string_view section, std::string_view key,
                     const char* defaultValue, char* buffer, size_t size) {
    // Besides null, this rules out size 0, for which size - 1 below would wrap to a huge count.
    if (size == 0 || buffer == nullptr) return 0;
    const std::optional<std::string> found = values.value(section, key);
    // Only a view: it points into `found` or `defaultValue`, which both live until the copy is
    // done.
    std::string_view text;
    if (found) {
        text = *found;
    } else {
        text = defaultValue ? defaultValue : "";
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.remove_suffix(1);
    }
    // One byte is kept for the terminator: "abcdef" with size 4 copies "abc" and returns 3.
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return n;
}

// Reading stops at the first character that is not a digit, so "12abc" gives 12, while "abc" and a
// lone "-" give the fallback.
int16_t parseIniInt(std::string_view text, int fallback) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t digitsStart = i;
    uint16_t value = 0; // the low 16 bits are all callers get, so wrapping here is exact
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // The product is computed in unsigned and then cut to 16 bits: "65537" goes from 6553 to
        // 65537, which is kept as 1.
        value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(text[i] - '0'));
        ++i;
    }
    // The fallback is cut to 16 bits as well: 65535 comes back as -1.
    if (i == digitsStart) return static_cast<int16_t>(static_cast<uint16_t>(fallback));
    // Negating as unsigned keeps the wrap defined: 5 becomes 65531, which is -5 as int16_t.
    if (negative) value = static_cast<uint16_t>(0u - value);
    return static_cast<int16_t>(value);
}

int16_t readIniInt(const ProfileValues& values, std::string_view section, std::string_view key,
                   int fallback) {
    const std::optional<std::string> found = values.value(section, key);
    // The same cut as in parseIniInt, so an absent key and a value without digits give the same
    // number for one fallback.
    if (!found) return static_cast<int16_t>(static_cast<uint16_t>(fallback));
    return parseIniInt(*found, fallback);
}

SaveResult Profile::writeValues(const std::vector<ProfileEntry>& entries) {
    // Refused before the file is even opened.
    if (std::string refused = refusalOf(entries); !refused.empty()) {
        SaveResult result;
        result.ok = false;
        // The resolved path, as modify() reports it, so the user sees the same file name whichever
        // step refuses.
        result.path = resolveWriteTarget(path_);
        result.reason = std::move(refused);
        result.problem = SaveProblem::Other;
        return result;
    }
    return update([&](const ProfileValues&) { return entries; });
}

// The plan runs inside modify()'s callback, with the file lock and the cache's mutex both held.
// That mutex is not recursive, which is why a plan must read through LockedValues and not through
// a Profile.
SaveResult Profile::update(const Plan& plan) {
    return modify([&](IniIndex& current) {
        Edited edited;
        const std::vector<ProfileEntry> entries = plan(LockedValues(current));
        edited.refused = refusalOf(entries);
        // The bytes stay unset here; modify() turns the reason into a failed result before it
        // looks at them.
        if (!edited.refused.empty()) return edited;
        std::vector<IniIndex::Setting> settings;
        settings.reserve(entries.size());
        for (const ProfileEntry& e : entries)
            settings.push_back({e.section, e.key, e.value});
        edited.bytes = current.withValues(settings);
        return edited;
    });
}

// No refusal check is needed, since no text from the caller goes into the file.
SaveResult Profile::removeKey(const std::string& section, const std::string& key) {
    return modify([&](IniIndex& current) {
        Edited edited;
        edited.bytes = current.withoutKey(section, key);
        return edited;
    });
}

SaveResult Profile::addSectionIfMissing(const std::string& section,
                                        const std::vector<std::string>& lines) {
    // Returning before modify() matters: its lock would create a missing file just to find nothing
    // to append.
    if (lines.empty()) {
        SaveResult nothing;
        nothing.path = resolveWriteTarget(path_);
        return nothing;
    }
    // The section is looked for under the lock, so two Korvanes starting together append it once,
    // not twice.
    return modify([&](IniIndex& current) {
        Edited edited;
        if (!current.hasSection(section)) edited.bytes = current.withLinesAppended(lines);
        return edited;
    });
}

// Takes no lock and creates nothing, so the answer can be out of date by the time of a save;
// modify() makes its own checks.
SaveResult Profile::checkWritable() const {
    SaveResult result;
    result.path = resolveWriteTarget(path_);
    auto failed = [&](SaveProblem problem, std::string reason) {
        result.ok = false;
        result.problem = problem;
        result.reason = std::move(reason);
        return result;
    };
    struct stat st {};
    if (::stat(result.path.c_str(), &st) != 0) {
        // Only a missing file can still be fine. Other errors, such as a folder that may not be
        // searched, are reported as they are.
        if (errno != ENOENT) return failed(SaveProblem::Other, std::strerror(errno));
        const std::string dir = directoryOf(result.path);
        // Creating a file takes both write and search permission on its folder.
        if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
            return failed(SaveProblem::Other,
                          std::string("the file cannot be created (") + std::strerror(errno) + ")");
        return result;
    }
    // The kind of file is checked before its permissions, so a directory without write permission
    // is reported as NotRegular, not as ReadOnly.
    if (const std::string why = notRegularReason(st); !why.empty())
        return failed(SaveProblem::NotRegular, why);
    if (const std::string why = readOnlyReason(result.path, st); !why.empty())
        return failed(SaveProblem::ReadOnly, why);
    return result;
}

// All saves come through here. The edit works out the new bytes under the lock, then the file is
// replaced, or written in place when replacing is not possible. Each step that can fail without
// touching the target comes before the first one that changes its contents.
SaveResult Profile::modify(const std::function<Edited(IniIndex&)>& edit) {
    SaveResult result;
    const std::string target = resolveWriteTarget(path_);
    result.path = target;
    // The lock is held from the look at the file to the replace: nothing another Korvane saves
    // meanwhile is lost.
    LockedFile file(target, LockedFile::Mode::Exclusive, /*create=*/true);
    // A first save that fails or has nothing to write leaves no empty file behind.
    auto removeCreated = [&] {
        struct stat now {};
        // The file goes only if this save created it, it is still empty, and the path still names
        // the same inode; one that somebody else has put there meanwhile stays.
        if (file.created() && ::stat(target.c_str(), &now) == 0 && now.st_size == 0 &&
            now.st_ino == file.info().st_ino && now.st_dev == file.info().st_dev)
            ::unlink(target.c_str());
    };
    // The caller builds the reason before this runs, so the stat and unlink in removeCreated()
    // cannot change the errno it was made from.
    auto failed = [&](SaveProblem problem, std::string reason) {
        result.ok = false;
        result.problem = problem;
        result.reason = std::move(reason);
        removeCreated();
        return result;
    };
    if (file.status() == OpenStatus::NotRegular)
        return failed(SaveProblem::NotRegular, file.reason());
    if (file.status() != OpenStatus::Ok) return failed(SaveProblem::Other, file.reason());

    // underLock() also reports a read that failed while the edit ran. Its answer is therefore
    // checked before `edited` is used, so bytes built from a partial read are never written.
    Edited edited;
    if (std::string why = profile_cache::underLock(
            path_, file.fd(), file.info(), [&](IniIndex& current) { edited = edit(current); });
        !why.empty())
        return failed(SaveProblem::Other, std::move(why));
    if (!edited.refused.empty()) return failed(SaveProblem::Other, std::move(edited.refused));
    // No new bytes is a success. It comes before the read-only check, so a save that changes
    // nothing succeeds on a read-only file too.
    if (!edited.bytes) {
        removeCreated();
        return result;
    }
    const std::string& bytes = *edited.bytes;

    if (!file.created()) {
        if (std::string why = readOnlyReason(target, file.info()); !why.empty())
            return failed(SaveProblem::ReadOnly, std::move(why));
    }

    // Under the lock no other save is running: a temporary file of ours is a killed one's.
    removeStaleTemporaries(target);

    // Replacing a file that belongs to someone else would make it ours; write it in place.
    const bool othersFile = ::geteuid() != 0 && file.info().st_uid != ::geteuid();
    if (!othersFile) {
        // Tells the one failure that writing in place can get round, no temporary file in the
        // folder, from the others, which end the save here.
        bool noTemporary = false;
        std::string why = replaceFile(target, bytes, &noTemporary);
        if (why.empty()) return result;
        if (!noTemporary) return failed(SaveProblem::Other, std::move(why));
    }

    // In place: first the old bytes go where the user can find them, so that a crash during
    // the write loses nothing for good. Under the lock they are still what the edit started from.
    std::string old;
    // readRest() goes on from the descriptor's offset, so the copy must start from a rewound file.
    if (::lseek(file.fd(), 0, SEEK_SET) != 0)
        return failed(SaveProblem::Other,
                      std::string("cannot read the file: ") + std::strerror(errno));
    if (std::string why = readRest(file.fd(), old); !why.empty())
        return failed(SaveProblem::Other, std::move(why));
    // An empty file has nothing to keep, and result.backup then stays empty.
    if (!old.empty()) {
        const std::string copy = backupPath();
        // If the copy cannot be made the save stops here, while the target still has its old
        // bytes. Mode 0700 keeps a new directory to its owner.
        if (!makeDirectories(backupDirectory_, 0700))
            return failed(SaveProblem::Other,
                          "cannot keep a copy of the file in " + backupDirectory_ +
                              " before writing it in place; the file was not changed");
        if (std::string why = replaceFile(copy, old); !why.empty())
            return failed(SaveProblem::Other, "cannot keep a copy of the file in " + copy + " (" +
                                                  why + "); the file was not changed");
        // Set only once the copy is complete, so the path given to the user names a finished one.
        result.backup = copy;
    }
    // There is no O_TRUNC: the old bytes must survive until the check below has passed. O_NONBLOCK
    // keeps the open from waiting for a reader if a FIFO has taken the file's place.
    Descriptor out(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    // A program that ignores the advisory lock may have put another file at this path; device and
    // inode show whether it is still the locked one.
    if (!out.valid() || ::fstat(out.get(), &st) != 0 || st.st_ino != file.info().st_ino ||
        st.st_dev != file.info().st_dev)
        return failed(SaveProblem::Other,
                      std::string("cannot open the file for writing: ") + std::strerror(errno));
    if (std::string why = writeInPlace(out.get(), bytes); !why.empty()) {
        // From here a failure can leave the target partly written, so the message must say where
        // the old bytes are.
        if (!result.backup.empty()) why += "; its previous bytes are kept in " + result.backup;
        return failed(SaveProblem::Other, std::move(why));
    }
    return result;
}
