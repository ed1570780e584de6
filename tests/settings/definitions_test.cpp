// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/definitions.h"
#include "settings/settings_data.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Names = std::vector<std::string>;

// Each test writes profile text to a temporary file, or names an existing one, and loads its
// controller definitions. A load gives its result twice, as names and keys in the returned
// DefinitionNames and as parsed records in the globals at g, so the tests compare the two by
// index. GoogleTest builds a new fixture for each test, but loads within one test share the same
// g.
class Definitions : public ::testing::Test {
protected:
    DefinitionNames load(const std::string& text) {
        writeBytes(dir.file("korvane.ini"), text);
        return loadDefinitions(Profile(dir.file("korvane.ini")), *g);
    }
    TempDir dir;
    std::unique_ptr<KorvaneGlobals> g = std::make_unique<KorvaneGlobals>();
};

// Key order decides the result, not file order: 127 comes first in the text and last in the list.
// Keys 0, 128 and the padded 07 are passed over, as is the lowercase slider word, and the first of
// the two lines for key 5 wins.
TEST_F(Definitions, KeysOneTo127InOrderWithGaps) {
    const DefinitionNames n = load("[Controllers]\r\n"
                                   "127=SLIDER Last 176 3 L\r\n"
                                   "0=SLIDER Zero 176 1 L\r\n"
                                   "5=BUTTON Hold 255\r\n"
                                   "07=SLIDER Padded 176 1 L\r\n"
                                   "128=SLIDER Beyond 176 1 L\r\n"
                                   "1=SLIDER First 176 1 L\r\n"
                                   "3=slider lower 176 1 L\r\n"
                                   "5=SLIDER SecondFive 176 1 L\r\n"
                                   "9=SLIDER Middle 176 2 L\r\n"
                                   "10=BUTTON\r\n");
    EXPECT_EQ(n.sliders, (Names{"First", "Middle", "Last"}));
    // Key 10 has neither name nor message, yet it keeps its place with an empty name and a Count
    // of 0, so later indexes still match.
    EXPECT_EQ(n.buttons, (Names{"Hold", ""}));
    // The key each was read from, for the definitions window to find it in its table.
    EXPECT_EQ(n.sliderKeys, (std::vector<int>{1, 9, 127}));
    EXPECT_EQ(n.buttonKeys, (std::vector<int>{5, 10}));
    ASSERT_EQ(g->SliderCount, 3);
    ASSERT_EQ(g->ButtonCount, 2);
    EXPECT_EQ(g->Sliders[0].Msg[1], 1);
    EXPECT_EQ(g->Sliders[1].Msg[1], 2);
    EXPECT_EQ(g->Sliders[2].Msg[1], 3);
    EXPECT_EQ(g->Buttons[0].Msg[0], 255);
    EXPECT_EQ(g->Buttons[1].Count, 0);
}

TEST_F(Definitions, LongLinesAndManyPositionsKeepTablesAndNamesAligned) {
    std::string many = "SLIDER Many";
    // Thirty positions and then the L: the record keeps 24, so the L falls past the end and LowPos
    // stays 0.
    for (int i = 0; i < 30; ++i)
        many += " 9";
    many += " L";
    std::string cut = "SLIDER Cut 176 1 L";
    // The padding makes the value 18 + 57 + 4 = 79 characters up to "T 12". What follows is cut
    // off, so Top reads 12 and not 127.
    cut += std::string(79 - cut.size() - 4, ' ') + "T 12" + "7 L";
    const DefinitionNames n =
        load("[Controllers]\n1=" + many + "\n2=" + cut + "\n3=SLIDER After 176 7 L\n");
    EXPECT_EQ(n.sliders, (Names{"Many", "Cut", "After"}));
    ASSERT_EQ(g->SliderCount, 3);
    EXPECT_EQ(g->Sliders[0].Count, 24);
    EXPECT_EQ(g->Sliders[0].LowPos, 0);
    EXPECT_EQ(+g->Sliders[1].Top, 12);
    EXPECT_EQ(g->Sliders[1].Count, 3);
    EXPECT_EQ(g->Sliders[2].Msg[1], 7);
}

TEST_F(Definitions, NoSectionNoFileNoDefinitions) {
    // A stale count must be reset even when the profile has no section to read.
    g->SliderCount = 5; // left from an earlier load
    EXPECT_TRUE(load("[Settings]\nPeriod=10\n").sliders.empty());
    EXPECT_EQ(g->SliderCount, 0);
    const DefinitionNames none = loadDefinitions(Profile(dir.file("absent.ini")), *g);
    EXPECT_TRUE(none.sliders.empty());
    EXPECT_TRUE(none.buttons.empty());
    EXPECT_EQ(g->ButtonCount, 0);
}

// The profile placed beside a fresh build makes the program useful at once.
TEST_F(Definitions, DefaultProfileIsUseful) {
    const Profile profile(KORVANE_SOURCE_PROFILE);
    const DefinitionNames n = loadDefinitions(profile, *g);
    ASSERT_GE(n.sliders.size(), 2u);
    ASSERT_GE(n.buttons.size(), 2u);
    EXPECT_EQ(n.sliders[0], "PitchBend");
    // A pitch bend message is status, low byte, high byte, so the high byte sits at index 2.
    EXPECT_EQ(g->Sliders[0].HighPos, 2);
    EXPECT_EQ(+g->Sliders[0].Half, 8191);

    const LoadedSettings s = LoadSettings(profile);
    // ControllerID indexes the loaded names, so the bounds are asserted before the lookups below.
    ASSERT_LT(s.x.ControllerID, n.sliders.size());
    ASSERT_LT(s.y.ControllerID, n.sliders.size());
    EXPECT_NE(s.x.ControllerID, s.y.ControllerID);
    EXPECT_EQ(n.sliders[s.y.ControllerID], "Modulation");
    ASSERT_LT(s.b1.ControllerID, n.buttons.size());
    ASSERT_LT(s.b2.ControllerID, n.buttons.size());
    // On a General MIDI synth: a note to hear, the pedal to hold it, no vibrato at rest.
    EXPECT_EQ(n.buttons[s.b1.ControllerID], "NoteC4");
    EXPECT_EQ(n.buttons[s.b2.ControllerID], "Sustain");
    EXPECT_EQ(s.y.Center, 0);
    EXPECT_GE(s.Resolution, 10);
    EXPECT_LE(s.Resolution, 1000);
    EXPECT_GE(s.Period, 10);

    bool holdX = false, holdY = false;
    for (int i = 0; i < g->ButtonCount; ++i) {
        holdX |= g->Buttons[i].Msg[0] == 255;
        holdY |= g->Buttons[i].Msg[0] == 254;
    }
    EXPECT_TRUE(holdX);
    EXPECT_TRUE(holdY);
    for (int i = 0; i < g->SliderCount; ++i) {
        EXPECT_GT(+g->Sliders[i].Half, 0) << n.sliders[i];
        // LowPos has to be an index inside the message, below Count.
        EXPECT_GT(g->Sliders[i].Count, g->Sliders[i].LowPos) << n.sliders[i];
    }
}

} // namespace
