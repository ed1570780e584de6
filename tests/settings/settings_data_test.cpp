// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_data.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

namespace {

// Checks how LoadSettings and SaveSettings map an INI profile to and from settings values. The
// loading tests write raw bytes to a scratch file, open it as a Profile and compare single fields,
// while the saving tests store the values built by sample() and compare the resulting file byte
// for byte. Channels are where the two directions differ: the file holds them counted from 1 and
// the structures from 0. Each test has its own TempDir, so no profile carries over from one test
// to another.
SavedSettings sample();

// A file that exists but holds only an unrelated section must give the same fallbacks as a file
// that does not exist. The second path is never written, so the loop covers both cases with one
// set of expectations.
TEST(LoadSettings, FallbacksWithoutAnyKey) {
    TempDir dir;
    writeBytes(dir.file("korvane.ini"), "[Controllers]\n1=SLIDER Mod 176 1 L\n");
    for (const std::string& path : {dir.file("korvane.ini"), dir.file("absent.ini")}) {
        const LoadedSettings s = LoadSettings(Profile(path));
        EXPECT_EQ(s.Resolution, 0);
        EXPECT_EQ(s.Period, 50);
        for (const AxisSettings* a : {&s.x, &s.y}) {
            EXPECT_EQ(a->Channel, 0);
            EXPECT_FALSE(a->Stop);
            EXPECT_EQ(a->Center, 5);
            EXPECT_EQ(a->Sens, 10);
            EXPECT_EQ(a->ControllerID, 0);
        }
        EXPECT_FALSE(s.x.Reverse);
        EXPECT_TRUE(s.y.Reverse); // the vertical axis falls back to reversed
        EXPECT_EQ(s.b1.Channel, 0);
        EXPECT_EQ(s.b1.ControllerID, 0);
        EXPECT_EQ(s.b2.Channel, 0);
        EXPECT_EQ(s.b2.ControllerID, 0);
        EXPECT_EQ(s.SoundFont, "");
    }
}

TEST(LoadSettings, SoundFontIsReadAsWrittenAndNeverSaved) {
    TempDir dir;
    const std::string path = dir.file("korvane.ini");
    // The spaces around the equals sign are not part of the value, but the one inside "My Piano"
    // is. Resolution already equals what sample() saves, so the save has no reason to alter any of
    // these bytes.
    const std::string before = "[Settings]\r\nSoundFont = /home/me/sf2/My Piano.sf2\r\n"
                               "Resolution=10\r\n";
    writeBytes(path, before);
    Profile profile(path);
    EXPECT_EQ(LoadSettings(profile).SoundFont, "/home/me/sf2/My Piano.sf2");
    ASSERT_TRUE(SaveSettings(profile, sample()).ok);
    const std::string after = readBytes(path);
    // Only the leading part is compared, because the save adds the keys and sections that are
    // still absent after it.
    EXPECT_EQ(after.substr(0, before.size()), before) << "the SoundFont line was touched";
    EXPECT_EQ(LoadSettings(profile).SoundFont, "/home/me/sf2/My Piano.sf2");
}

TEST(LoadSettings, ConvertsWhatIsRead) {
    struct Row {
        const char* section;
        const char* key;
        const char* value;
        // The lambdas in the table convert to this pointer type only if they return exactly int.
        // Their unary plus promotes the narrower fields to int, and it also makes a byte print as
        // a number when a check fails.
        int (*field)(const LoadedSettings&);
        int expected;
    };
    // Channels lose one and are then kept as a byte: 16 gives 15 and 0 gives 255, while "junk"
    // gives 0, the same as an absent key. A flag is set by exactly 1, tested on the full number:
    // 257 would pass if it were cut to a byte first. Other bytes wrap, so -1 becomes 255 and 300
    // becomes 300 - 256 = 44. Resolution wraps as a signed 16-bit number, 40000 - 65536 = -25536.
    const Row rows[] = {
        {"HorisontalAxis", "xChannel", "16", [](auto& s) { return +s.x.Channel; }, 15},
        {"HorisontalAxis", "xChannel", "0", [](auto& s) { return +s.x.Channel; }, 255},
        {"HorisontalAxis", "xChannel", "40", [](auto& s) { return +s.x.Channel; }, 39},
        {"HorisontalAxis", "xChannel", "junk", [](auto& s) { return +s.x.Channel; }, 0},
        {"HorisontalAxis", "xReverse", "1", [](auto& s) { return +s.x.Reverse; }, 1},
        {"HorisontalAxis", "xReverse", "2", [](auto& s) { return +s.x.Reverse; }, 0},
        {"HorisontalAxis", "xStop", "1", [](auto& s) { return +s.x.Stop; }, 1},
        {"HorisontalAxis", "xStop", "257", [](auto& s) { return +s.x.Stop; }, 0},
        {"HorisontalAxis", "xCenterPosition", "20", [](auto& s) { return +s.x.Center; }, 20},
        {"HorisontalAxis", "xSensitivityPosition", "-1", [](auto& s) { return +s.x.Sens; }, 255},
        {"HorisontalAxis", "xControllerID", "300", [](auto& s) { return +s.x.ControllerID; }, 44},
        {"VerticalAxis", "yReverse", "0", [](auto& s) { return +s.y.Reverse; }, 0},
        {"VerticalAxis", "yChannel", "3", [](auto& s) { return +s.y.Channel; }, 2},
        {"VerticalAxis", "yControllerID", "2", [](auto& s) { return +s.y.ControllerID; }, 2},
        {"Button1", "b1Channel", "10", [](auto& s) { return +s.b1.Channel; }, 9},
        {"Button1", "b1ControllerID", "4", [](auto& s) { return +s.b1.ControllerID; }, 4},
        {"Button2", "b2Channel", "16", [](auto& s) { return +s.b2.Channel; }, 15},
        {"Button2", "b2ControllerID", "1", [](auto& s) { return +s.b2.ControllerID; }, 1},
        {"Settings", "Resolution", "5", [](auto& s) { return +s.Resolution; }, 5},
        {"Settings", "Resolution", "40000", [](auto& s) { return +s.Resolution; }, -25536},
        {"Settings", "Period", "7", [](auto& s) { return +s.Period; }, 7},
        // The section's spelling is the program's own: "Horizontal" is another section.
        {"HorizontalAxis", "xChannel", "16", [](auto& s) { return +s.x.Channel; }, 0},
    };
    TempDir dir;
    for (const Row& r : rows) {
        // The file is replaced for every row and opened through a new Profile, so each row sees
        // its own key alone and everything else at its fallback.
        writeBytes(dir.file("p.ini"),
                   std::string("[") + r.section + "]\r\n" + r.key + "=" + r.value + "\r\n");
        EXPECT_EQ(r.field(LoadSettings(Profile(dir.file("p.ini")))), r.expected)
            << r.section << " " << r.key << "=" << r.value;
    }
}

// What a save into a new file must produce, byte for byte: plain line feeds, sections in this
// order, and for the buttons the controller before the channel. Channels appear one higher than in
// sample(), so 255 is written as 256, while a controller of -1 is written unchanged.
const char* const kEighteenKeys = "[Settings]\n"
                                  "Resolution=10\n"
                                  "Period=50\n"
                                  "[HorisontalAxis]\n"
                                  "xChannel=1\n"
                                  "xReverse=0\n"
                                  "xStop=0\n"
                                  "xCenterPosition=5\n"
                                  "xSensitivityPosition=10\n"
                                  "xControllerID=-1\n"
                                  "[VerticalAxis]\n"
                                  "yChannel=16\n"
                                  "yReverse=1\n"
                                  "yStop=1\n"
                                  "yCenterPosition=20\n"
                                  "ySensitivityPosition=0\n"
                                  "yControllerID=3\n"
                                  "[Button1]\n"
                                  "b1ControllerID=-1\n"
                                  "b1Channel=256\n"
                                  "[Button2]\n"
                                  "b2ControllerID=0\n"
                                  "b2Channel=2\n";

// Values picked to reach the edges of the format: lowest and highest ordinary channel, channel
// 255, controller -1 and a sensitivity of 0.
SavedSettings sample() {
    SavedSettings s;
    s.Resolution = 10;
    s.Period = 50;
    // An axis starts with its channel and ends with its controller; the buttons below take the
    // controller first, then the channel.
    s.x = {0, false, false, 5, 10, -1};
    s.y = {15, true, true, 20, 0, 3};
    s.b1 = {-1, 255};
    s.b2 = {0, 1};
    return s;
}

// Starts without a file, so the save has to create it, then reads it back to show which values
// survive the round trip.
TEST(SaveSettings, FirstRunWritesTheEighteenKeysInOrder) {
    TempDir dir;
    Profile profile(dir.file("korvane.ini"));
    const SaveResult r = SaveSettings(profile, sample());
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(readBytes(profile.path()), kEighteenKeys);

    const LoadedSettings back = LoadSettings(profile);
    EXPECT_EQ(back.y.Channel, 15);
    EXPECT_TRUE(back.y.Reverse);
    EXPECT_TRUE(back.y.Stop);
    EXPECT_EQ(back.y.Center, 20);
    EXPECT_EQ(back.y.ControllerID, 3);
    EXPECT_EQ(back.x.ControllerID, 255); // -1 read back as a byte
    // Written as 256 and lowered by one on reading, so this channel comes back unchanged.
    EXPECT_EQ(back.b1.Channel, 255);
}

TEST(SaveSettings, UpdatesAWindowsFileInPlace) {
    TempDir dir;
    const std::string path = dir.file("korvane.ini");
    // Holds what a save must leave alone: a comment, a blank line, foreign sections, spaces around
    // an equals sign and a byte that is not valid UTF-8.
    const std::string before = "; my profile\r\n"
                               "[Controllers]\r\n"
                               "1=SLIDER Mod 176 1 L\r\n"
                               "\r\n"
                               "[Settings]\r\n"
                               "Resolution = 600\r\n"
                               "Period=10\r\n"
                               "[Unknown]\r\n"
                               "x=\xE4\r\n"
                               "[VerticalAxis]\r\n"
                               "yChannel=4\r\n";
    writeBytes(path, before);
    Profile profile(path);
    ASSERT_TRUE(SaveSettings(profile, sample()).ok);
    // Existing keys change only in their value. Keys missing from a present section join that
    // section, and missing sections follow at the end, so VerticalAxis stays ahead of
    // HorisontalAxis here. Added lines take the file's CRLF endings.
    const std::string expected = "; my profile\r\n"
                                 "[Controllers]\r\n"
                                 "1=SLIDER Mod 176 1 L\r\n"
                                 "\r\n"
                                 "[Settings]\r\n"
                                 "Resolution = 10\r\n"
                                 "Period=50\r\n"
                                 "[Unknown]\r\n"
                                 "x=\xE4\r\n"
                                 "[VerticalAxis]\r\n"
                                 "yChannel=16\r\n"
                                 "yReverse=1\r\n"
                                 "yStop=1\r\n"
                                 "yCenterPosition=20\r\n"
                                 "ySensitivityPosition=0\r\n"
                                 "yControllerID=3\r\n"
                                 "[HorisontalAxis]\r\n"
                                 "xChannel=1\r\n"
                                 "xReverse=0\r\n"
                                 "xStop=0\r\n"
                                 "xCenterPosition=5\r\n"
                                 "xSensitivityPosition=10\r\n"
                                 "xControllerID=-1\r\n"
                                 "[Button1]\r\n"
                                 "b1ControllerID=-1\r\n"
                                 "b1Channel=256\r\n"
                                 "[Button2]\r\n"
                                 "b2ControllerID=0\r\n"
                                 "b2Channel=2\r\n";
    EXPECT_EQ(readBytes(path), expected);
    // Saving the same values again changes nothing.
    ASSERT_TRUE(SaveSettings(profile, sample()).ok);
    EXPECT_EQ(readBytes(path), expected);
}

} // namespace
