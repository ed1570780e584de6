#include "settings/ini_location.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class IniLocation : public ::testing::Test {
protected:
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
        writeBytes(dir.file("file"), "");
        in.executableDir = dir.file("file") + "/bin/";
    }
    bool exists(const std::string& p) { return ::access(p.c_str(), F_OK) == 0; }

    TempDir dir;
    IniLocationInputs in;
};

TEST_F(IniLocation, BesideTheProgramWhenItsDirectoryCanBeWritten) {
    EXPECT_EQ(locateIniFile(in), dir.file("bin/korvane.ini"));
    EXPECT_FALSE(exists(dir.file("bin/korvane.ini"))); // created at the first save
    EXPECT_FALSE(exists(dir.file("xdg")));
}

TEST_F(IniLocation, AnExistingFileBesideTheProgramWins) {
    writeBytes(dir.file("bin/korvane.ini"), "[Settings]\n");
    EXPECT_EQ(locateIniFile(in), dir.file("bin/korvane.ini"));
}

TEST_F(IniLocation, ConfigDirectorySeededWhenTheProgramDirectoryIsNotWritable) {
    useUnwritableProgramDir();
    const std::string expected = dir.file("xdg/korvane/korvane.ini");
    EXPECT_EQ(locateIniFile(in), expected);
    EXPECT_EQ(readBytes(expected), readBytes(in.defaultProfile));

    // Later runs keep the user's file.
    writeBytes(expected, "[Settings]\nPeriod=20\n");
    EXPECT_EQ(locateIniFile(in), expected);
    EXPECT_EQ(readBytes(expected), "[Settings]\nPeriod=20\n");
}

TEST_F(IniLocation, HomeConfigWhenXdgIsUnsetOrRelative) {
    useUnwritableProgramDir();
    for (const char* xdg : {"", "relative/dir"}) {
        in.xdgConfigHome = xdg;
        EXPECT_EQ(locateIniFile(in), dir.file("home/.config/korvane/korvane.ini")) << xdg;
    }
    EXPECT_TRUE(exists(dir.file("home/.config/korvane/korvane.ini")));
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("home/.config").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(IniLocation, NoDefaultProfileLeavesNoFile) {
    useUnwritableProgramDir();
    in.defaultProfile = dir.file("not-installed.ini");
    EXPECT_EQ(locateIniFile(in), dir.file("xdg/korvane/korvane.ini"));
    EXPECT_TRUE(exists(dir.file("xdg/korvane")));
    EXPECT_FALSE(exists(dir.file("xdg/korvane/korvane.ini")));
}

TEST(ExecutableDirectory, IsTheRunningProgramsNotTheCurrentOne) {
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    TempDir elsewhere;
    ASSERT_EQ(::chdir(elsewhere.path().c_str()), 0);
    const std::string exeDir = executableDirectory();
    ASSERT_EQ(::chdir(cwd), 0);
    ASSERT_FALSE(exeDir.empty());
    EXPECT_EQ(exeDir.front(), '/');
    EXPECT_EQ(exeDir.back(), '/');
    EXPECT_EQ(::access((exeDir + program_invocation_short_name).c_str(), X_OK), 0) << exeDir;
}

} // namespace
