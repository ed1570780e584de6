// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ini_location.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// GoogleTest builds a new fixture for each test, so each starts with its own directory tree and no
// profile from another test.
class IniLocation : public ::testing::Test {
protected:
    // Only bin/ and the default profile are made. The xdg and home directories are just named, so
    // the code under test has to create them when it needs them. A failed ASSERT here keeps the
    // test body from running.
    void SetUp() override {
        ASSERT_EQ(::mkdir(dir.file("bin").c_str(), 0755), 0);
        writeBytes(dir.file("default.ini"), "[Controllers]\n1=SLIDER Seeded 176 1 L\n");
        in.executableDir = dir.file("bin") + "/";
        in.xdgConfigHome = dir.file("xdg");
        in.home = dir.file("home");
        in.defaultProfile = dir.file("default.ini");
    }
    // A program directory that cannot be written even by root: its parent is a file.
    void useUnwritableProgramDir() {
        // "file" is a regular file, so no path below it can exist or be created.
        writeBytes(dir.file("file"), "");
        in.executableDir = dir.file("file") + "/bin/";
    }
    // True for directories as well, since F_OK asks only whether the path is there.
    bool exists(const std::string& p) { return ::access(p.c_str(), F_OK) == 0; }

    TempDir dir;
    IniLocationInputs in;
};

TEST_F(IniLocation, NeverANewFileInTheProgramsFolder) {
    // A writable bin/ folder (an install into ~/.local/bin) gets no profile.
    const std::string expected = dir.file("xdg/korvane/korvane.ini");
    EXPECT_EQ(locateIniFile(in), expected);
    EXPECT_FALSE(exists(dir.file("bin/korvane.ini")));
    EXPECT_EQ(readBytes(expected), readBytes(in.defaultProfile));
}

TEST_F(IniLocation, AnExistingFileBesideTheProgramWins) {
    // Has its own [Controllers] section, so there is nothing to add, and CRLF endings and a
    // comment that would show any rewriting.
    const std::string mine = "; portable\r\n[Controllers]\r\n1=BUTTON Mine 176 64 L\r\n";
    writeBytes(dir.file("bin/korvane.ini"), mine);
    EXPECT_EQ(locateIniFile(in), dir.file("bin/korvane.ini"));
    EXPECT_EQ(readBytes(dir.file("bin/korvane.ini")), mine);
    // Not even the directory may appear: once the file beside the program is found, the config
    // location is left alone.
    EXPECT_FALSE(exists(dir.file("xdg")));
}

TEST_F(IniLocation, ConfigDirectorySeededWhenTheProgramDirectoryIsNotWritable) {
    useUnwritableProgramDir();
    const std::string expected = dir.file("xdg/korvane/korvane.ini");
    EXPECT_EQ(locateIniFile(in), expected);
    EXPECT_EQ(readBytes(expected), readBytes(in.defaultProfile));

    // Later runs keep the user's file, definitions and all.
    const std::string mine = "[Settings]\nPeriod=20\n[controllers]\n; none yet\n";
    // The section is in lower case and holds only a comment, yet it counts as present, so the
    // default definitions are not added.
    writeBytes(expected, mine);
    EXPECT_EQ(locateIniFile(in), expected);
    EXPECT_EQ(readBytes(expected), mine);
}

TEST_F(IniLocation, AProfileWithoutDefinitionsGetsTheDefaultOnesAtStart) {
    // The default profile's section, with its comments, in the profile's own line endings.
    writeBytes(in.defaultProfile,
               "; default\n[Controllers]\n; the wheel\n1=SLIDER Seeded 176 1 L\n\n[Settings]\n"
               "Period=50\n");
    struct Row {
        std::string path;
        std::string before;
        std::string after;
    };
    useUnwritableProgramDir();
    const std::string config = dir.file("xdg/korvane/korvane.ini");
    // Made by hand because the rows write the profile before locateIniFile() is first called.
    ASSERT_EQ(::mkdir(dir.file("xdg").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(dir.file("xdg/korvane").c_str(), 0700), 0);
    // In the first row the unfinished last line gets its CRLF, then the default section follows up
    // to its blank line, with each LF turned into CRLF; the default's Period=50 is not brought
    // along. The second row is an existing empty file: it gets that section alone, whereas a
    // missing file gets a copy of the whole default profile.
    const Row rows[] = {
        {config, "[Settings]\r\nPeriod=20",
         "[Settings]\r\nPeriod=20\r\n[Controllers]\r\n; the wheel\r\n1=SLIDER Seeded 176 1 L"
         "\r\n\r\n"},
        {config, "", "[Controllers]\n; the wheel\n1=SLIDER Seeded 176 1 L\n\n"},
        {config, "[CONTROLLERS]\n", "[CONTROLLERS]\n"}, // there, though empty: kept
    };
    for (const Row& row : rows) {
        writeBytes(row.path, row.before);
        EXPECT_EQ(locateIniFile(in), row.path);
        EXPECT_EQ(readBytes(row.path), row.after) << row.before;
    }
    // Beside the program too.
    in.executableDir = dir.file("bin") + "/";
    writeBytes(dir.file("bin/korvane.ini"), "[Button1]\nb1Channel=3\n");
    EXPECT_EQ(locateIniFile(in), dir.file("bin/korvane.ini"));
    EXPECT_EQ(readBytes(dir.file("bin/korvane.ini")),
              "[Button1]\nb1Channel=3\n[Controllers]\n; the wheel\n1=SLIDER Seeded 176 1 L\n\n");
}

TEST_F(IniLocation, HomeConfigWhenXdgIsUnsetOrRelative) {
    useUnwritableProgramDir();
    // The XDG specification calls a relative path invalid, so it is treated like an unset one. The
    // first round creates the file and the second has to arrive at the same one.
    for (const char* xdg : {"", "relative/dir"}) {
        in.xdgConfigHome = xdg;
        EXPECT_EQ(locateIniFile(in), dir.file("home/.config/korvane/korvane.ini")) << xdg;
    }
    EXPECT_TRUE(exists(dir.file("home/.config/korvane/korvane.ini")));
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("home/.config").c_str(), &st), 0);
    // The mask drops the file type bits. The .config directory did not exist, so its mode comes
    // from the code under test: open to the user only.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// The path is still returned and its directory made, so that a later save has a place to write to.
TEST_F(IniLocation, NoDefaultProfileLeavesNoFile) {
    useUnwritableProgramDir();
    in.defaultProfile = dir.file("not-installed.ini");
    EXPECT_EQ(locateIniFile(in), dir.file("xdg/korvane/korvane.ini"));
    EXPECT_TRUE(exists(dir.file("xdg/korvane")));
    EXPECT_FALSE(exists(dir.file("xdg/korvane/korvane.ini")));
}

TEST(DataDirectories, FirstBesideTheExecutablesShareThenTheConfiguredOne) {
    const std::vector<std::string> dirs = dataDirectories();
    ASSERT_EQ(dirs.size(), 2u);
    // The path is joined as text and not tidied: "/opt/x/bin/" gives
    // "/opt/x/bin/../share/korvane". This needs the slash at the end of executableDirectory().
    EXPECT_EQ(dirs[0], executableDirectory() + "../share/korvane");
    EXPECT_EQ(dirs[0].front(), '/');
    EXPECT_EQ(dirs[1].front(), '/');
    // A file found in neither directory gives an empty string, not a path that does not exist.
    EXPECT_EQ(findDataFile("surely-no-such-file"), "");
}

TEST(BackupDirectory, FollowsXdgStateHomeThenHome) {
    const char* savedState = std::getenv("XDG_STATE_HOME");
    const char* savedHome = std::getenv("HOME");
    // Copied at once, because setenv() may overwrite the text getenv() pointed to. After this the
    // two pointers only tell whether the variables were set.
    const std::string keepState = savedState ? savedState : "";
    const std::string keepHome = savedHome ? savedHome : "";
    ::setenv("XDG_STATE_HOME", "/somewhere/state/", 1);
    // The slash at the end of the variable must not be doubled in the result.
    EXPECT_EQ(defaultBackupDirectory(), "/somewhere/state/korvane");
    ::setenv("XDG_STATE_HOME", "relative", 1);
    ::setenv("HOME", "/home/player", 1);
    EXPECT_EQ(defaultBackupDirectory(), "/home/player/.local/state/korvane");
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(defaultBackupDirectory(), "/home/player/.local/state/korvane");
    // A variable that was unset is unset again and not left empty, so later tests in this process
    // see the environment they started with.
    savedState ? ::setenv("XDG_STATE_HOME", keepState.c_str(), 1) : ::unsetenv("XDG_STATE_HOME");
    savedHome ? ::setenv("HOME", keepHome.c_str(), 1) : ::unsetenv("HOME");
}

// The question is asked from another directory, so an answer built from the current directory
// would be wrong.
TEST(ExecutableDirectory, IsTheRunningProgramsNotTheCurrentOne) {
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    TempDir elsewhere;
    ASSERT_EQ(::chdir(elsewhere.path().c_str()), 0);
    const std::string exeDir = executableDirectory();
    // Goes back before the checks on the result: a failed ASSERT leaves the function, and later
    // tests would then run in the temporary directory.
    ASSERT_EQ(::chdir(cwd), 0);
    ASSERT_FALSE(exeDir.empty());
    EXPECT_EQ(exeDir.front(), '/');
    EXPECT_EQ(exeDir.back(), '/');
    // Looks for the test program itself in the directory, which proves more than the shape of the
    // path.
    EXPECT_EQ(::access((exeDir + program_invocation_short_name).c_str(), X_OK), 0) << exeDir;
}

} // namespace
