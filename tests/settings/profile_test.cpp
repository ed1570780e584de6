// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/profile.h"

#include "profile_int_write.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The count returned is the number of characters copied, without the terminator, for a value from
// the file and for the default alike.
TEST(ReadIniString, CutsTerminatesAndFallsBack) {
    TempDir dir;
    const std::string path = dir.file("korvane.ini");
    writeBytes(path, "[Controllers]\r\n1=SLIDER Mod 176 1 L\r\n");
    const Profile profile(path);

    char buffer[8];
    // Filled with a visible character, so that a terminator the call forgot to write would show up
    // in the comparison below.
    std::memset(buffer, 'x', sizeof buffer);
    // Eight bytes hold seven characters and the terminator, so the value is cut after "SLIDER "
    // and the blank at the cut stays. The section is asked for in lower case and still found.
    EXPECT_EQ(profile.ReadIniString("controllers", "1", "dflt", buffer, sizeof buffer), 7u);
    EXPECT_STREQ(buffer, "SLIDER ");

    char big[80];
    EXPECT_EQ(profile.ReadIniString("Controllers", "1", "", big, sizeof big), 18u);
    EXPECT_STREQ(big, "SLIDER Mod 176 1 L");
    EXPECT_EQ(profile.ReadIniString("Controllers", "2", "dflt", big, sizeof big), 4u);
    EXPECT_STREQ(big, "dflt");
    // A null default is allowed and acts as an empty one.
    EXPECT_EQ(profile.ReadIniString("Other", "1", nullptr, big, sizeof big), 0u);
    EXPECT_STREQ(big, "");

    buffer[0] = 'x';
    // With size 0 there is no room even for the terminator, so the buffer must not be touched.
    EXPECT_EQ(profile.ReadIniString("Controllers", "1", "", buffer, 0), 0u);
    EXPECT_EQ(buffer[0], 'x');
    // With size 1 the terminator is all that fits, and the count is 0 although the key has a
    // value.
    EXPECT_EQ(profile.ReadIniString("Controllers", "1", "", buffer, 1), 0u);
    EXPECT_EQ(buffer[0], '\0');

    EXPECT_EQ(Profile(dir.file("absent.ini")).ReadIniString("Controllers", "1", "d", big, 80), 1u);
    // A directory in place of the file gives the default, as an absent file does.
    EXPECT_EQ(Profile(dir.path()).ReadIniString("Controllers", "1", "d", big, 80), 1u);
}

TEST(ReadIniInt, ReadsLeadingNumberOrFallsBack) {
    struct Row {
        const char* value; // null: key absent
        int fallback;
        int16_t expected;
    };
    // Results keep the low 16 bits: 65537 becomes 1, 40000 becomes 40000 - 65536 = -25536, and a
    // fallback of 70000 is cut to 4464 in the same way. Reading stops at the first character that
    // is no digit, so 0x10 is 0. A value without leading digits, such as "- 5", gives the
    // fallback, while "-0" is a number and gives 0.
    const Row rows[] = {
        {"12", 0, 12},        {"12abc", 0, 12},
        {"abc", 7, 7},        {"", 7, 7},
        {"-5", 0, -5},        {"+7", 0, 7},
        {"- 5", 9, 9},        {"1 2", 0, 1},
        {"\"12\"", 0, 12},    {"65537", 0, 1},
        {"40000", 0, -25536}, {"-0", 3, 0},
        {"0x10", 0, 0},       {"99999999999", 0, static_cast<int16_t>(99999999999LL & 0xFFFF)},
        {nullptr, 5, 5},      {nullptr, 70000, 4464},
        {nullptr, -1, -1},
    };
    TempDir dir;
    for (const Row& r : rows) {
        const std::string path = dir.file("p.ini");
        // The blank after the equals sign has to be skipped before the number. A null value leaves
        // the key out altogether, unlike the empty string, which writes the key with nothing after
        // it.
        writeBytes(path, r.value ? std::string("[S]\r\nk= ") + r.value + "\r\n" : "[S]\r\n");
        EXPECT_EQ(Profile(path).ReadIniInt("S", "k", r.fallback), r.expected)
            << (r.value ? r.value : "(absent)");
    }
    EXPECT_EQ(Profile(dir.file("none.ini")).ReadIniInt("S", "k", 42), 42);
}

// A profile as a user could have written it by hand on Windows.
const std::string kHandWritten = "\xEF\xBB\xBF"
                                 "; Korvane \x96 my setup (caf\xE9)\r\n"
                                 "\r\n"
                                 "[Controllers]\r\n"
                                 "1=SLIDER Mod B 0 T 127 176 1 L ; wheel\r\n"
                                 "2=BUTTON Sustain B 0 T 127 176 64 L\r\n"
                                 "\r\n"
                                 "[MyNotes]\r\n"
                                 "who=J\xF6rg\r\n"
                                 "\r\n"
                                 "[horisontalaxis]\r\n"
                                 "  XChannel = 3\r\n"
                                 "; keep this comment\r\n"
                                 "xReverse=1\r\n"
                                 "\r\n"
                                 "[Button2]\r\n"
                                 "b2Channel=9";

TEST(WriteIniInt, ChangesOneLineOfAHandWrittenFile) {
    TempDir dir;
    const std::string path = dir.file("korvane.ini");
    writeBytes(path, kHandWritten);
    Profile profile(path);

    // Section and key are asked for in another case than the file has. The line found keeps its
    // own spelling, its indent and the blanks around the equals sign.
    ASSERT_TRUE(writeIniInt(profile, "HorisontalAxis", "xChannel", 12).ok);
    std::string expected = kHandWritten;
    // The 12 is the length of "XChannel = 3", so in the expected text too nothing but the number
    // changes.
    expected.replace(expected.find("XChannel = 3"), 12, "XChannel = 12");
    EXPECT_EQ(readBytes(path), expected);
    EXPECT_EQ(profile.ReadIniInt("HorisontalAxis", "xChannel", 1), 12);

    // The file ends without a line break, so the new key has to bring one in front of it, or it
    // would be glued to b2Channel=9. The end stays without one.
    ASSERT_TRUE(writeIniInt(profile, "Button2", "b2ControllerID", -1).ok);
    expected += "\r\nb2ControllerID=-1";
    EXPECT_EQ(readBytes(path), expected);

    // A section the file lacks is added at its end. The value is the lowest an int16_t holds, so
    // the sign and all digits must survive writing and reading.
    ASSERT_TRUE(writeIniInt(profile, "Settings", "Period", -32768).ok);
    expected += "\r\n[Settings]\r\nPeriod=-32768";
    EXPECT_EQ(readBytes(path), expected);
    EXPECT_EQ(profile.ReadIniInt("Settings", "Period", 0), -32768);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"korvane.ini"});
}

TEST(WriteIniInt, CreatesTheFileWithUsualPermissions) {
    TempDir dir;
    const std::string path = dir.file("korvane.ini");
    // Fixes the mask for this one save, so that the expected 0644 does not depend on the shell
    // that started the tests. It is put back before the first check that could leave the test.
    const mode_t mask = ::umask(022);
    const SaveResult r = writeIniInt(Profile(path), "Settings", "Resolution", 10);
    ::umask(mask);
    ASSERT_TRUE(r.ok) << r.reason;
    // A new file has no line ends to follow and gets plain line feeds, unlike the CR LF files
    // above.
    EXPECT_EQ(readBytes(path), "[Settings]\nResolution=10\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(WriteIniInt, KeepsPermissionsAndFollowsSymlinks) {
    TempDir dir;
    const std::string target = dir.file("real.ini");
    writeBytes(target, "[S]\nk=1\n");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    // A relative target counts from the folder of the link, not from the working directory, so the
    // save has to resolve it there.
    ASSERT_EQ(::symlink("real.ini", dir.file("korvane.ini").c_str()), 0); // relative link

    const SaveResult r = writeIniInt(Profile(dir.file("korvane.ini")), "S", "k", 2);
    ASSERT_TRUE(r.ok) << r.reason;
    // The result names the file really written, not the link the profile was opened with.
    EXPECT_EQ(r.path, target);
    EXPECT_EQ(readBytes(target), "[S]\nk=2\n");
    struct stat st {};
    // lstat looks at the link itself: a rename onto the given path would have replaced it with a
    // regular file and left real.ini as it was.
    ASSERT_EQ(::lstat(dir.file("korvane.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"korvane.ini", "real.ini"}));

    // A link whose target does not exist yet creates the target.
    ASSERT_EQ(::symlink(dir.file("later.ini").c_str(), dir.file("dangling.ini").c_str()), 0);
    // Writing here must neither fail because the target is absent nor put a regular file in place
    // of the link.
    ASSERT_TRUE(writeIniInt(Profile(dir.file("dangling.ini")), "S", "k", 3).ok);
    EXPECT_EQ(readBytes(dir.file("later.ini")), "[S]\nk=3\n");
}

TEST(WriteValues, RefusesTheWholeWriteWhenOneEntryWouldForgeLines) {
    TempDir dir;
    const std::string path = dir.file("korvane.ini");
    writeBytes(path, kHandWritten);
    // The second value would add a [Settings] section and a key of its own if written as it
    // stands. The first entry is harmless, yet it must not be saved either, as the entries of one
    // call succeed or fail together.
    const SaveResult r = Profile(path).writeValues(
        {{"Settings", "Period", "20"}, {"Controllers", "3", "x\r\n[Settings]\r\nPeriod=1"}});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.reason.find("line break"), std::string::npos) << r.reason;
    EXPECT_EQ(readBytes(path), kHandWritten);
}

// Each failure below is real even for root, which ignores permission bits.
class FailedSave : public ::testing::Test {
protected:
    // The path is the one the failed save was meant for, which may differ from the fixture's own
    // file. That file must keep its bytes in either case, and it must be the sole name in the
    // folder.
    void expectFailedAndUnchanged(const SaveResult& r, const std::string& path) {
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.reason.empty());
        EXPECT_EQ(r.path, path);
        EXPECT_EQ(readBytes(file), kHandWritten);
        EXPECT_EQ(dir.names(), std::vector<std::string>{"korvane.ini"}) << "temporary file left";
    }
    void SetUp() override { writeBytes(file, kHandWritten); }
    TempDir dir;
    const std::string file = dir.file("korvane.ini");
};

TEST_F(FailedSave, WhenTheDiskFillsUpMidWrite) {
    // The file size limit makes write() fail part way, as a full disk does.
    const std::string longValue(4096, '7');
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // write() return an error that the save can report.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Leaves room for the old text and 100 bytes more, while the new value needs 4096, so the
    // write starts and then fails. The hard limit is untouched, so the old one can be restored.
    small.rlim_cur = kHandWritten.size() + 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const SaveResult r = Profile(file).writeValues({{"MyNotes", "long", longValue}});
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    // Checked after the limit is lifted again, since it would apply to other files this process
    // writes too.
    expectFailedAndUnchanged(r, file);
    EXPECT_NE(r.reason.find("write"), std::string::npos) << r.reason;
}

TEST_F(FailedSave, AFirstSaveThatFailsLeavesNoFile) {
    const std::string fresh = dir.file("new.ini");
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Ten bytes are fewer than the value alone, so the new file can never be finished.
    small.rlim_cur = 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const SaveResult r = Profile(fresh).writeValues({{"MyNotes", "long", std::string(100, '7')}});
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    // The folder may hold the fixture's file and nothing else, so a half-written new.ini would be
    // found here.
    expectFailedAndUnchanged(r, fresh);
}

TEST_F(FailedSave, WhenTheTemporaryFileCannotBeNamed) {
    // A file name at the length limit leaves no room for the temporary name beside it.
    const std::string longName = dir.file(std::string(250, 'k'));
    // The name of 250 characters fits the usual limit of 255, but a temporary name adds a dot in
    // front and a dot with six characters behind, which makes 258.
    writeBytes(longName, kHandWritten);
    const SaveResult r = writeIniInt(Profile(longName), "Settings", "Period", 20);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.reason.find("temporary"), std::string::npos) << r.reason;
    EXPECT_EQ(readBytes(longName), kHandWritten);
    ::unlink(longName.c_str());
    // The long name is removed first, so anything else in the folder would be a leftover of the
    // save.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"korvane.ini"});
}

TEST_F(FailedSave, WhenThePathIsADirectoryOrUnderAFile) {
    ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
    // The reason has to name the directory, so that the user learns what is in the way.
    const SaveResult intoDir = writeIniInt(Profile(dir.file("sub")), "S", "k", 1);
    EXPECT_FALSE(intoDir.ok);
    EXPECT_NE(intoDir.reason.find("directory"), std::string::npos) << intoDir.reason;
    ::rmdir(dir.file("sub").c_str());

    // A regular file stands where a folder is needed, which fails for root as well.
    const std::string underFile = file + "/korvane.ini";
    const SaveResult r = writeIniInt(Profile(underFile), "S", "k", 1);
    expectFailedAndUnchanged(r, underFile);
}

// A definition taken out through the file: the lock, the replace, and every other byte as it was.
TEST(RemoveKey, TakesOutTheKeyAndKeepsTheRest) {
    TempDir dir;
    const std::string path = dir.file("korvane.ini");
    const std::string before = kHandWritten;
    writeBytes(path, before);
    Profile profile(path);
    // Reads the key before it is removed, so that the later lookup would show an old value if the
    // profile kept one.
    ASSERT_TRUE(profile.value("Controllers", "1"));
    const SaveResult r = profile.removeKey("Controllers", "1");
    EXPECT_TRUE(r.ok) << r.reason;
    const std::string line = "1=SLIDER Mod B 0 T 127 176 1 L ; wheel\r\n";
    std::string expected = before;
    // The whole line goes, with the text after the semicolon and its CR LF, so no blank line stays
    // behind.
    expected.erase(expected.find(line), line.size());
    EXPECT_EQ(readBytes(path), expected);
    EXPECT_EQ(profile.value("Controllers", "1"), std::nullopt) << "read again after the change";

    // Nothing to take out: no write at all, and no file made where there was none.
    EXPECT_TRUE(profile.removeKey("Controllers", "1").ok);
    EXPECT_EQ(readBytes(path), expected);
    const std::string absent = dir.file("none.ini");
    EXPECT_TRUE(Profile(absent).removeKey("Controllers", "1").ok);
    // Removing a key from a file that does not exist counts as done, and must not create the file
    // on the way.
    EXPECT_NE(::access(absent.c_str(), F_OK), 0);
}

} // namespace
