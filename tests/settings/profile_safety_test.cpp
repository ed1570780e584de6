// SPDX-License-Identifier: GPL-3.0-or-later
// The profile under permissions, other file types, two writers, a kill during a save, and
// edits made outside the program.
#include "settings/file_replace.h"
#include "settings/ini_document.h"
#include "settings/profile.h"
#include "settings/profile_cache.h"

#include "profile_int_write.h"
#include "temp_dir.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Settings is the last section and the file ends with a line break. The tests compare whole files
// with this text, so its CR LF line ends and the comment must survive a save too.
const std::string kProfile = "; mine\r\n[Controllers]\r\n1=SLIDER Mod B 0 T 127 176 1 L\r\n"
                             "\r\n[Settings]\r\nPeriod=20\r\n";

// Sets the file's times far in the past, as a profile saved at an earlier close has them: settled
// for the cache.
bool backdate(const std::string& file) {
    // The first entry is the access time, the second the modification time. The inode's change
    // time cannot be set this way: the system moves it to the present.
    const timespec old[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    return ::utimensat(AT_FDCWD, file.c_str(), old, 0) == 0;
}

// Flattens a result into one line of text, because the lambdas run through KORVANE_AS_USER hand
// back a string, which the test then reads as outcome.text. The problem is printed as its number,
// 0 in the successful saves expected below.
std::string describe(const SaveResult& r) {
    return std::string(r.ok ? "ok" : "failed") +
           " problem=" + std::to_string(static_cast<int>(r.problem)) + " path=" + r.path +
           " reason=" + r.reason + " backup=" + r.backup;
}

// A failed stat is reported with EXPECT because ASSERT cannot be used in a function that returns a
// value. The caller then gets a zeroed structure.
struct stat statOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

// A scratch folder the unprivileged user owns, inside the test's own.
class UserFolder : public ::testing::Test {
protected:
    // The outer folder is opened to 0755 first, since without search permission on it the other
    // user could not reach the two folders inside. The cache is emptied so that no test starts
    // with what an earlier one read.
    void SetUp() override {
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(state.c_str(), 0755), 0);
        unprivileged::own(folder);
        unprivileged::own(state);
        profile_cache::reset();
    }
    // The mode comes last, so that one without write bits, such as 0444, does not stand in the way
    // of writing the bytes.
    void writeOwned(const std::string& path, const std::string& bytes, mode_t mode) {
        writeBytes(path, bytes);
        unprivileged::own(path);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    }
    // Members are initialised in the order they are declared: dir has to come before the paths
    // built from it, and folder before file.
    TempDir dir;
    const std::string folder = dir.file("app");
    const std::string state = dir.file("state");
    const std::string file = folder + "/korvane.ini";
};

TEST_F(UserFolder, AReadOnlyProfileIsLeftByteForByteAndTheUserToldWhy) {
    writeOwned(file, kProfile, 0444);
    // Taken before the attempt, so that the inode, owner, mode and time can be compared after it.
    const struct stat before = statOf(file);
    KORVANE_AS_USER(outcome, [&] {
        Profile p(file);
        const SaveResult check = p.checkWritable();
        const SaveResult saved = writeIniInt(p, "Settings", "Period", 30);
        return describe(check) + "\n" + describe(saved);
    });
    // The number is taken from the enumeration, in the form describe prints it.
    const std::string readOnly = " problem=" + std::to_string(int(SaveProblem::ReadOnly));
    EXPECT_EQ(outcome.text.find("failed" + readOnly + " path=" + file +
                                " reason=the file is "
                                "read-only"),
              0u)
        << outcome.text;
    // The line break in front ties the match to the second result, the save itself; the one before
    // it came from checkWritable.
    EXPECT_NE(outcome.text.find("\nfailed" + readOnly + " path=" + file), std::string::npos)
        << outcome.text;
    EXPECT_EQ(readBytes(file), kProfile);
    const struct stat after = statOf(file);
    // A save through a temporary file and a rename would leave a new inode, even with the same
    // bytes in it.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST(ReadOnlyProfile, IsKeptEvenForRootWhenNobodyMayWriteIt) {
    TempDir dir;
    const std::string file = dir.file("korvane.ini");
    writeBytes(file, kProfile);
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    // Root may open a 0444 file for writing, so when the tests run as root the refusal has to come
    // from looking at the mode, not from a failed open.
    const SaveResult r = writeIniInt(Profile(file), "Settings", "Period", 30);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.problem, SaveProblem::ReadOnly) << describe(r);
    EXPECT_EQ(readBytes(file), kProfile);
    // Saving what the file already holds writes nothing, so nothing fails.
    EXPECT_TRUE(writeIniInt(Profile(file), "Settings", "Period", 20).ok);
}

// The folder refuses new files, so no temporary file can be made beside the profile and renamed
// over it. The file itself is still writable by its owner, which leaves writing into it, with a
// copy kept elsewhere first.
TEST_F(UserFolder, AWritableProfileInAFolderThatTakesNoFilesIsSavedInPlaceAfterABackup) {
    writeOwned(file, kProfile, 0640);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0); // the user may not create files here
    const struct stat before = statOf(file);
    KORVANE_AS_USER(outcome, [&] {
        Profile p(file);
        p.setBackupDirectory(state + "/korvane");
        const SaveResult first = writeIniInt(p, "Settings", "Period", 30);
        // A second save is needed to show that the backup is renewed: it must then hold Period=30
        // but not yet Resolution.
        const SaveResult second = writeIniInt(p, "Settings", "Resolution", 40);
        return describe(first) + "\n" + describe(second);
    });
    const std::string backup = state + "/korvane/korvane.ini.bak";
    EXPECT_EQ(outcome.text, "ok problem=0 path=" + file + " reason= backup=" + backup +
                                "\nok problem=0 path=" + file + " reason= backup=" + backup);
    std::string expected = kProfile;
    // Nine characters, the length of Period=20, are replaced. The new key goes right after the
    // last key of its section, with the line end the file already uses.
    expected.replace(expected.find("Period=20"), 9, "Period=30\r\nResolution=40");
    EXPECT_EQ(readBytes(file), expected);
    std::string previous = kProfile;
    previous.replace(previous.find("Period=20"), 9, "Period=30");
    EXPECT_EQ(readBytes(backup), previous) << "the copy holds the bytes before the last save";
    const struct stat after = statOf(file);
    EXPECT_EQ(after.st_ino, before.st_ino) << "written in its own inode";
    EXPECT_EQ(after.st_mode, before.st_mode);
    // The folder for backups did not exist before the first save, and it is made for its owner
    // alone.
    EXPECT_EQ(statOf(state + "/korvane").st_mode & 0777, 0700u);
    // Without the write bit nobody but root could remove what the folder holds.
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
}

TEST_F(UserFolder, NoFileCanBeCreatedInAFolderThatTakesNone) {
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    KORVANE_AS_USER(outcome, [&] {
        Profile p(file);
        // The check beforehand and the save itself both have to fail, each with its own wording:
        // one says what would happen, the other what did.
        return describe(p.checkWritable()) + "\n" + describe(writeIniInt(p, "S", "k", 1));
    });
    EXPECT_NE(outcome.text.find("failed problem=3 path=" + file +
                                " reason=the file cannot be "
                                "created (Permission denied)"),
              std::string::npos)
        << outcome.text;
    EXPECT_NE(outcome.text.find("\nfailed problem=3 path=" + file +
                                " reason=cannot create the file: Permission denied"),
              std::string::npos)
        << outcome.text;
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    // Neither the check nor the failed save may leave an empty file behind.
    EXPECT_EQ(::access(file.c_str(), F_OK), -1);
}

TEST(NotARegularFile, IsReadAsAbsentWithoutBlockingAndASaveSaysWhy) {
    TempDir dir;
    const std::string fifo = dir.file("korvane.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // The device is reached through a link, so the kind that counts is that of the link's target.
    ASSERT_EQ(::symlink("/dev/zero", dir.file("device.ini").c_str()), 0);
    struct Row {
        std::string path;
        const char* reason;
    };
    for (const Row& row : {Row{fifo, "named pipe (FIFO)"}, Row{dir.file("device.ini"), "device"}}) {
        SCOPED_TRACE(row.path);
        // An open that blocked would hang here (the FIFO has no writer, /dev/zero never ends).
        const Profile p(row.path);
        char buffer[16];
        // The 4 is the length of the default: for a reader the pipe or device is the same as no
        // file at all.
        EXPECT_EQ(p.ReadIniString("Controllers", "1", "none", buffer, sizeof buffer), 4u);
        EXPECT_EQ(p.ReadIniInt("Settings", "Period", 50), 50);
        // The lower level does report a failure; it is the profile's read functions that turn it
        // into the default.
        EXPECT_EQ(readWholeFile(row.path).status, ReadStatus::Failed);
        Profile writer(row.path);
        const SaveResult r = writeIniInt(writer, "Settings", "Period", 20);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.problem, SaveProblem::NotRegular);
        EXPECT_NE(r.reason.find(row.reason), std::string::npos) << r.reason;
        EXPECT_EQ(writer.checkWritable().problem, SaveProblem::NotRegular);
    }
    struct stat st {};
    // Looks at the path again without following links: a save by rename would have put a regular
    // file where the pipe was.
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"device.ini", "korvane.ini"}));
}

// Two processes that each save their own keys one at a time, started together.
std::vector<pid_t> racingWriters(const std::string& file, int keysEach, int* gate) {
    std::vector<pid_t> children;
    for (const char* prefix : {"a", "b"}) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(gate[1]);
            char go;
            // The read returns 0 once no process holds the write end any more. Each child
            // therefore closes its own copy first, or it would wait for itself, and the parent's
            // close then releases both at about the same moment.
            if (::read(gate[0], &go, 1) != 0) ::_exit(3); // both wait for the gate to close
            Profile p(file);
            // The children end through _exit with 2 for a failed save and 3 for a gate that
            // delivered data, so they never run the parent's destructors or the rest of the tests.
            for (int i = 0; i < keysEach; ++i)
                if (!writeIniInt(p, "Race", prefix + std::to_string(i), static_cast<int16_t>(i)).ok)
                    ::_exit(2);
            ::_exit(0);
        }
        children.push_back(child);
    }
    return children;
}

// Key a7 must hold 7, b7 too, and so on. The fallback of -1 is a value no writer stores, so a lost
// key cannot pass for a saved one. The cache is emptied first, so the answers come from the file.
void expectEveryKey(const std::string& file, int keysEach) {
    profile_cache::reset();
    const Profile p(file);
    int missing = 0;
    for (const char* prefix : {"a", "b"})
        for (int i = 0; i < keysEach; ++i)
            if (p.ReadIniInt("Race", prefix + std::to_string(i), -1) != i) ++missing;
    EXPECT_EQ(missing, 0) << "keys lost between the two writers";
    EXPECT_EQ(p.ReadIniInt("Settings", "Period", 0), 20);
}

int waitAll(const std::vector<pid_t>& children) {
    int failures = 0;
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child ended by a signal has no exit status, so it is counted as a failure before the
        // status is looked at.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
    }
    return failures;
}

TEST(TwoWriters, KeepEveryKeyTheOtherSaved) {
    TempDir dir;
    const std::string file = dir.file("korvane.ini");
    writeBytes(file, kProfile);
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    // Both writers change the same file 150 times. If one read the file, let the other save and
    // then wrote its older text back, a key of the other would be gone.
    const std::vector<pid_t> children = racingWriters(file, 150, gate);
    ::close(gate[0]);
    ::close(gate[1]);
    // The gate has to be closed before this wait: the children start on that close, and otherwise
    // each side would wait for the other.
    EXPECT_EQ(waitAll(children), 0);
    expectEveryKey(file, 150);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"korvane.ini"});
}

TEST_F(UserFolder, TwoWritersInAFolderThatTakesNoFilesKeepEveryKey) {
    writeOwned(file, kProfile, 0644);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    // racingWriters sets no backup directory, so XDG_STATE_HOME is pointed at the test's own state
    // folder before the fork, and both children inherit it.
    KORVANE_AS_USER(outcome, [&] {
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);
        int gate[2];
        if (::pipe(gate) != 0) return std::string("pipe");
        const std::vector<pid_t> children = racingWriters(file, 60, gate);
        ::close(gate[0]);
        ::close(gate[1]);
        // The number of failed children goes back as text, and the test expects "0".
        return std::to_string(waitAll(children));
    });
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    EXPECT_EQ(outcome.text, "0");
    expectEveryKey(file, 60);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"app", "state"}));
}

// A profile big enough that a save takes a while, with a marker value per version.
std::string bigProfile(int version) {
    // The version stands near the start and again at the very end, with roughly 10 MB between
    // them, so a file cut short or mixed from two saves shows a missing or a different marker.
    std::string bytes = "[Settings]\nPeriod=" + std::to_string(version) + "\n[Notes]\n";
    for (int i = 0; i < 300000; ++i)
        bytes += "n" + std::to_string(i) + "=some words kept by the user\n";
    return bytes + "[End]\nversion=" + std::to_string(version) + "\n";
}

// A complete file is one of the versions: its first and last markers agree.
bool isCompleteVersion(const std::string& bytes) {
    IniDocument doc(bytes);
    const auto first = doc.value("Settings", "Period");
    const auto last = doc.value("End", "version");
    // A missing marker counts as incomplete, so two absent values never pass as equal.
    return first && last && *first == *last;
}

// Whether the child still runs: a saver that failed has ended, and nothing is awaited then.
bool running(pid_t child) {
    // An ended child still answers signal 0 until it is waited for, so the second call is what
    // notices the end, and it collects the child as well. After that the first call fails and the
    // answer stays false.
    return ::kill(child, 0) == 0 && ::waitpid(child, nullptr, WNOHANG) == 0;
}

std::vector<std::string> temporaries(const TempDir& dir) {
    std::vector<std::string> out;
    for (const std::string& name : dir.names())
        if (isTemporaryName(name, "korvane.ini")) out.push_back(name);
    return out;
}

TEST(KilledSave, LeavesTheFileWholeAndTheNextSaveRemovesItsTemporaryFile) {
    TempDir dir;
    const std::string file = dir.file("korvane.ini");
    writeBytes(file, bigProfile(1));
    // Killed while its temporary file exists, that is in the middle of a save; again if
    // the kill came just after the save's end.
    for (int attempt = 0; attempt < 20 && temporaries(dir).empty(); ++attempt) {
        const pid_t child = ::fork();
        if (child == 0) {
            Profile p(file);
            // The version runs 2, 4, 6 up to 1000 and then starts at 2 again (1000 % 1000 + 2), so
            // it stays well inside int16_t however long the child lives.
            for (int16_t v = 2;; v = static_cast<int16_t>(v % 1000 + 2)) {
                // Both markers go into one call. Two separate saves would leave a file on disk
                // whose markers differ although nothing was interrupted.
                if (!p.writeValues({{"Settings", "Period", std::to_string(v)},
                                    {"End", "version", std::to_string(v)}})
                         .ok)
                    ::_exit(2);
            }
        }
        // Looks at the folder without sleeping, because the temporary file exists just for the
        // length of one save. The second condition ends the loop if the child has given up.
        while (temporaries(dir).empty() && running(child))
            ::sched_yield();
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // This must hold after any kill, also one that came between two saves.
        EXPECT_TRUE(isCompleteVersion(readBytes(file)));
    }
    // Without a file left behind, the clean-up tested below would have nothing to remove and would
    // prove nothing.
    ASSERT_FALSE(temporaries(dir).empty()) << "no kill came during a save";

    // One temporary file that a running save still holds is left alone.
    const std::string held = dir.file(".korvane.ini.Held00");
    writeBytes(held, "in use");
    const int holder = ::open(held.c_str(), O_RDONLY);
    // A flock lock belongs to the open that took it, so even a save in this same process, which
    // opens the file anew, finds it locked. A descriptor opened for reading is enough for an
    // exclusive lock.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    writeBytes(dir.file(".korvane.ini.notours"), "x"); // seven characters: not our pattern

    EXPECT_TRUE(writeIniInt(Profile(file), "Settings", "Resolution", 10).ok);
    // One save does both: the file of the killed saver, whose lock ended with its process, is
    // gone, and the locked one is still there.
    EXPECT_EQ(temporaries(dir), std::vector<std::string>{".korvane.ini.Held00"});
    EXPECT_EQ(::access(dir.file(".korvane.ini.notours").c_str(), F_OK), 0);
    ::close(holder);
}

// Writing in place is not atomic, so the profile itself may be cut off here. What has to hold is
// the order: the backup is finished before the first byte of the profile changes.
TEST_F(UserFolder, AKillDuringAnInPlaceSaveLeavesTheFileOrItsBackupWhole) {
    writeOwned(file, bigProfile(1), 0644);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    const std::string backup = state + "/korvane/korvane.ini.bak";
    KORVANE_AS_USER(outcome, [&] {
        const pid_t child = ::fork();
        if (child == 0) {
            Profile p(file);
            p.setBackupDirectory(state + "/korvane");
            for (int16_t v = 2;; v = static_cast<int16_t>(v % 1000 + 2))
                if (!p.writeValues({{"Settings", "Period", std::to_string(v)},
                                    {"End", "version", std::to_string(v)}})
                         .ok)
                    ::_exit(2);
        }
        // The first backup is made right before the first write in place.
        while (::access(backup.c_str(), F_OK) != 0 && running(child))
            ::sched_yield();
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return std::string("killed");
    });
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(outcome.text, "killed");
    // Killed while the backup is being written, the profile is still whole; killed while the
    // profile is being written, the backup is.
    const bool fileWhole = isCompleteVersion(readBytes(file));
    const bool backupWhole = isCompleteVersion(readBytes(backup));
    EXPECT_TRUE(fileWhole || backupWhole);
}

TEST(ProfileCache, StartUpReadsTheFileOnceAndStillSeesEditsMadeOutside) {
    TempDir dir;
    const std::string file = dir.file("korvane.ini");
    writeBytes(file, "[Controllers]\n1=SLIDER Mod B 0 T 127 176 1 L\n[Settings]\nPeriod=10\n");
    ASSERT_TRUE(backdate(file));
    profile_cache::reset();
    const Profile p(file);
    char line[80];
    // Three rounds of 127 definitions and one setting make 384 lookups, and the file may be read
    // once for all of them.
    for (int round = 0; round < 3; ++round) {
        for (int k = 1; k <= 127; ++k)
            p.ReadIniString("Controllers", std::to_string(k), "", line, sizeof line);
        EXPECT_EQ(p.ReadIniInt("Settings", "Period", 50), 10);
    }
    EXPECT_EQ(profile_cache::counts().reads, 1);

    // Rewritten in place with the same size, again and again within the same clock tick:
    // every change is seen, whether the time stamps moved or not.
    for (int v = 11; v < 99; ++v) {
        // Opened without O_TRUNC, so the inode stays the same, and 11 to 98 all have two digits,
        // so the size does too. Neither can give the change away.
        const int fd = ::open(file.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const std::string bytes =
            "[Controllers]\n1=SLIDER Mod B 0 T 127 176 1 L\n[Settings]\nPeriod=" +
            std::to_string(v) + "\n";
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
        ASSERT_EQ(p.ReadIniInt("Settings", "Period", 50), v);
    }
    // Replaced by another file, and removed.
    writeBytes(dir.file("new.ini"), "[Settings]\nPeriod=5\n");
    // The rename puts another inode under the same path, which the next read has to notice.
    ASSERT_EQ(::rename(dir.file("new.ini").c_str(), file.c_str()), 0);
    EXPECT_EQ(p.ReadIniInt("Settings", "Period", 50), 5);
    ::unlink(file.c_str());
    // Once the file is gone the answer is the fallback, not the last value read.
    EXPECT_EQ(p.ReadIniInt("Settings", "Period", 50), 50);
}

TEST(ProfileCache, AToolThatPutsTheOldTimeBackIsStillSeen) {
    TempDir dir;
    const std::string file = dir.file("korvane.ini");
    writeBytes(file, "[Settings]\nPeriod=10\n");
    ASSERT_TRUE(backdate(file));
    profile_cache::reset();
    const Profile p(file);
    EXPECT_EQ(p.ReadIniInt("Settings", "Period", 50), 10);
    // Same inode, size and modification time: as cp -p or rsync -t would leave it.
    const int fd = ::open(file.c_str(), O_WRONLY);
    // Offset 18 is the 11 bytes of the section line with its line break plus the 7 of "Period=",
    // so the two digits of 10 are overwritten by 20.
    ASSERT_EQ(::pwrite(fd, "20", 2, 18), 2);
    ::close(fd);
    // Puts the same old modification time back. The inode's change time still moves, as a program
    // cannot set it through this call.
    ASSERT_TRUE(backdate(file));
    EXPECT_EQ(p.ReadIniInt("Settings", "Period", 50), 20);
}

TEST(ReadIniString, ADefaultLosesItsTrailingBlanks) {
    TempDir dir;
    const Profile p(dir.file("absent.ini"));
    char buffer[16];
    // The count of 7 is the two leading blanks, which stay, and the five letters; the blank, the
    // tab and the last blank are cut.
    EXPECT_EQ(p.ReadIniString("S", "k", "  value \t ", buffer, sizeof buffer), 7u);
    EXPECT_STREQ(buffer, "  value");
    EXPECT_EQ(p.ReadIniString("S", "k", " \t", buffer, sizeof buffer), 0u);
    writeBytes(dir.file("p.ini"), "[S]\nk=\"kept  \"\n");
    // The quotes protect the blanks inside them: 6 is the four letters and two blanks of the
    // stored value. The trimming above concerns the default.
    EXPECT_EQ(Profile(dir.file("p.ini")).ReadIniString("S", "k", "x ", buffer, sizeof buffer), 6u);
    EXPECT_STREQ(buffer, "kept  ");
}

} // namespace
