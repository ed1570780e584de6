// SPDX-License-Identifier: GPL-3.0-or-later
// korvane --check: one line per key of [Controllers], read as the program reads the profile,
// and the exit status.
#include "settings/profile_check.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// One run of the check with its report split in two, so that tests can compare the key lines
// exactly without the temporary path that the first line carries. No test here expects the
// starting status of -1.
struct Checked {
    int status = -1;
    std::string first;    // the line naming the file checked
    std::string out, err; // out: the lines after it
};

// Runs the check on string streams instead of the console and keeps its exit status and both
// texts.
Checked check(const std::string& path) {
    std::ostringstream out, err;
    Checked c;
    c.status = runCheck(path, out, err);
    c.out = out.str();
    c.err = err.str();
    // With status 2 no profile was read, so the output stays whole and a test can still require it
    // to be empty. The split also needs a line end, since erasing up to npos + 1 would make no
    // sense.
    if (const size_t eol = c.out.find('\n'); eol != std::string::npos && c.status != 2) {
        c.first = c.out.substr(0, eol);
        c.out.erase(0, eol + 1);
    }
    return c;
}

// A value written under a key, the exit status it must give, and a fragment that the report must
// contain. A fragment is enough, so a row names just the part of the message it is about.
struct Row {
    const char* key;
    std::string line;
    int status;
    const char* says;
};

// Each row is checked as a profile of its own with one key, so the exit status can come from that
// key alone.
TEST(ProfileCheck, EachMistakeOnceWithItsExitStatus) {
    // The long row works out as 34 characters before the padding, 50 blanks and the L: 85 in all,
    // over the limit of 79. In the row with 256 the number no longer fits a byte and wraps to 0.
    const Row rows[] = {
        {"1", "SLIDER Modulation B 0 T 127 176 1 L", 0, "1: ok SLIDER Modulation: B0 01 vv"},
        {"2", "slider Mod B 0 T 127 176 1 L", 1, "2: error ignored -- the kind 'slider'"},
        {"3", "SLIDER Mod B 0 T 127 176,1 L", 1,
         "3: error SLIDER Mod: vv, values 0 to 126 (B 0 T 127, classic mapping; fine: 0 to 127), "
         "value into byte 1"},
        {"4", "SLIDER Mod Wheel B 0 T 127 176 1 L", 1, "names cannot contain blanks"},
        {"5", "SLIDER Modulation B 0 T 127 176 1 " + std::string(50, ' ') + "L", 1,
         "longer than 79 characters"},
        {"6", "SLIDER M B 0 T 9 176 1 L 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", 1,
         "25 template bytes"},
        {"7", "SLIDER Mod B 0 T 127 7 176 L", 1, "the template starts with 7, not a status byte"},
        {"8", "BUTTON Prog B 192 T 192 0 5 1", 1, "takes one data byte"},
        {"9", "SLIDER Mod B 0 T 127 176 1 0", 1, "no L"},
        {"10", "SLIDER Bend B 0 T 16383 224 0 H", 1, "an H without L"},
        {"11", "SLIDER Mod B 0 176 1 L", 1, "no T"},
        {"12", "SLIDER Mod T 127 176 1 L", 1, "7-bit -- no B: the bottom is 0"},
        {"13", "SLIDER Mod B 0 T 127 176 256 L", 1, "the byte 256 is stored as 0"},
        {"14", "SLIDER Mod B 0 T 127 0xB0 1 L", 1, "numbers are decimal only"},
        {"07", "SLIDER Mod B 0 T 127 176 1 L", 1,
         "07: error SLIDER Mod: B0 01 vv, values 0 to 126 (B 0 T 127, classic mapping; fine: 0 to "
         "127), value into byte 3, 7-bit -- "
         "the key 07 "
         "is never read: keys are read without leading "
         "zeros (write 7)"},
        {"128", "SLIDER Mod B 0 T 127 176 1 L", 1, "definitions are keys 1 to 127"},
        {"0", "SLIDER Mod B 0 T 127 176 1 L", 1, "definitions are keys 1 to 127"},
    };
    TempDir dir;
    const std::string path = dir.file("korvane.ini");
    for (const Row& row : rows) {
        // The same path is rewritten for each row, so a check that still held the bytes of the row
        // before would fail here.
        writeBytes(path, std::string("[Settings]\r\nPeriod=20\r\n[Controllers]\r\n") + row.key +
                             "=" + row.line + "\r\n");
        const Checked c = check(path);
        EXPECT_EQ(c.status, row.status) << row.key << "=" << row.line << "\n" << c.out;
        EXPECT_NE(c.out.find(row.says), std::string::npos)
            << row.key << "=" << row.line << "\n  said: " << c.out << "  expected: " << row.says;
        // A search backwards from position 0 can match nowhere but at the start, so this asks
        // whether the report begins with the key. The key is compared as written: 07 must be
        // reported as 07, not as 7.
        EXPECT_EQ(c.out.rfind(std::string(row.key) + ": ", 0), 0u) << c.out;
        // One line for the key; a key the program does not read leaves it no definition at all.
        const std::string after = c.out.substr(c.out.find('\n') + 1);
        // If the report had no line end, find would give npos, npos + 1 wraps to 0, and the whole
        // report would be compared here and rejected.
        EXPECT_TRUE(after.empty() || after.rfind("error: no definitions -- ", 0) == 0)
            << "one line per key: " << c.out;
    }
}

TEST(ProfileCheck, ReadsTheProfileAsTheProgramDoes) {
    TempDir dir;
    const std::string path = dir.file("korvane.ini");
    // Section names in any case, blanks around the key, a quoted value, a key written twice
    // (only the first is read), and a second [Controllers] section that is never looked at.
    writeBytes(path, "; mine\r\n[controllers]\r\n 3 = \"SLIDER Mod B 0 T 127 176 1 L\"\r\n"
                     "20=BUTTON Sustain B 0 T 127 176 64 L\r\n"
                     "3=SLIDER Other B 0 T 127 176 7 L\r\n"
                     "[Controllers]\r\n4=slider x\r\n");
    const Checked c = check(path);
    // Both definitions that are read are fine, but the repeated key 3 is an error, and one error
    // is enough for status 1.
    EXPECT_EQ(c.status, 1);
    EXPECT_EQ(c.first, "Checking " + path + " (classic mapping)");
    // The lines follow the order of the file, so the repeated key 3 comes after 20 and not beside
    // the first 3. Key 4 of the second section gets no line.
    EXPECT_EQ(c.out, "3: ok SLIDER Mod: B0 01 vv, values 0 to 126 (B 0 T 127, classic mapping; "
                     "fine: 0 to 127), value into byte 3, 7-bit\n"
                     "20: ok BUTTON Sustain: B0 40 vv, press puts 127, release 0 into byte 3\n"
                     "3: error SLIDER Other: B0 07 vv, values 0 to 126 (B 0 T 127, classic "
                     "mapping; fine: 0 to 127), value into byte 3, 7-bit -- a second key 3: only "
                     "the first one is read\n");
}

TEST(ProfileCheck, UnreadableFileAndEmptySection) {
    TempDir dir;
    Checked c = check(dir.file("absent.ini"));
    EXPECT_EQ(c.status, 2);
    EXPECT_EQ(c.out, "");
    EXPECT_NE(c.err.find("cannot read " + dir.file("absent.ini")), std::string::npos) << c.err;

    // A directory exists and may be opened, yet it has no text to read, so it ends like the absent
    // file and not like an empty profile.
    c = check(dir.path()); // a directory
    EXPECT_EQ(c.status, 2);
}

// A profile from which the program would read no definition at all is an error, whatever the
// file holds; the first line names the file checked.
TEST(ProfileCheck, NoDefinitionsIsAnError) {
    std::string noise(64 * 1024, '\0');
    uint32_t x = 12345;
    for (char& ch : noise) {
        // A fixed seed and unsigned arithmetic, which wraps by definition, give the same bytes on
        // each run, so a failure can be repeated.
        x = x * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat after very few
        // steps.
        ch = static_cast<char>(x >> 24);
    }
    // The row of random bytes asks for the common start of the message, since the reason after it
    // depends on what the bytes happen to form.
    const struct {
        const char* name;
        std::string bytes;
        const char* says;
    } rows[] = {
        {"empty", "", "the file has no [Controllers] section"},
        {"settings only", "[Settings]\r\nPeriod=20\r\n", "the file has no [Controllers] section"},
        {"empty section", "[Controllers]\r\n", "[Controllers] has no keys"},
        {"only ignored keys", "[Controllers]\r\n1=slider Mod\r\n0=SLIDER Mod B 0 T 127 176 1 L\r\n",
         "no key of [Controllers] gives a definition"},
        {"random bytes", noise, "error: no definitions -- "},
        {"one long line", std::string(10 * 1024 * 1024, 'x'), "the file has no [Controllers]"},
    };
    TempDir dir;
    const std::string path = dir.file("korvane.ini");
    for (const auto& row : rows) {
        writeBytes(path, row.bytes);
        const Checked c = check(path);
        EXPECT_EQ(c.status, 1) << row.name << "\n" << c.out;
        EXPECT_EQ(c.first, "Checking " + path + " (classic mapping)") << row.name;
        EXPECT_NE(c.out.find(row.says), std::string::npos) << row.name << "\n  said: " << c.out;
        // The error is the report's last line.
        EXPECT_EQ(c.out.rfind("error: no definitions -- "), c.out.rfind('\n', c.out.size() - 2) + 1)
            << row.name << "\n  said: " << c.out;
    }
}

// The verdicts follow the profile's own Mapping: B 64 T 127 is fine under Mapping=fine.
TEST(ProfileCheck, JudgesWithTheProfilesMapping) {
    TempDir dir;
    const std::string path = dir.file("korvane.ini");
    writeBytes(
        path,
        "[Settings]\r\nMapping=fine\r\n[Controllers]\r\n1=SLIDER MyVol B 64 T 127 176 7 L\r\n");
    const Checked c = check(path);
    EXPECT_EQ(c.status, 0) << c.out;
    EXPECT_EQ(c.first, "Checking " + path + " (fine mapping)");
    EXPECT_EQ(c.out, "1: ok SLIDER MyVol: B0 07 vv, values 64 to 127 (B 64 T 127, fine mapping; "
                     "classic: 0 to 62), value into byte 3, 7-bit\n");
    // The mapping passed in decides here, not the Mapping line of the file. Under classic the same
    // definition covers 0 to 62 instead of 64 to 127, and its verdict becomes a warning.
    const ProfileCheck classic = checkProfile(path, AxisMapping::Classic);
    // The next line indexes the first key, so the test has to stop here if there is none.
    ASSERT_EQ(classic.keys.size(), 1u);
    EXPECT_EQ(classic.keys[0].check.verdict, Verdict::Warning);
}

} // namespace
