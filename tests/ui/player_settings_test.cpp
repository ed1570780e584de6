// SPDX-License-Identifier: GPL-3.0-or-later
// The headless mode reads the profile into the same records the window fills from its controls:
// a table of hand-written profiles, each opened by the window and by a player of its own loading
// and selecting as headless does.
#include "joycntrl_fixture.h"

#include "player/player.h"
#include "settings/profile.h"

#include <QComboBox>
#include <QToolButton>

#include <cstring>

namespace {

// Each table row becomes a profile file that is opened twice: the window fills Globals, and a
// Player fills a KorvaneGlobals of its own. Both sides then get their selected definitions copied
// in and are compared field by field. The window stays open through the comparisons, because list
// selections and pause states are read from its controls.
struct Row {
    const char* what;
    const char* settings; // profile text after the definitions
};

// No row gives an expected result; the test asks only that both readers agree on it.
const Row kRows[] = {
    {"no settings keys", ""},
    {"spin values clamped and kept", "[Settings]\r\nResolution=5\r\nPeriod=3\r\n"},
    {"spin values in range", "[Settings]\r\nResolution=600\r\nPeriod=1500\r\n"},
    {"channels above 16, odd flags, a definition past the end",
     "[HorisontalAxis]\r\nxChannel=40\r\nxReverse=2\r\nxStop=1\r\nxCenterPosition=12\r\n"
     "xSensitivityPosition=3\r\nxControllerID=7\r\n"
     "[VerticalAxis]\r\nyChannel=0\r\nyReverse=0\r\nyControllerID=1\r\n"
     "[Button1]\r\nb1ControllerID=1\r\nb1Channel=10\r\n"
     "[Button2]\r\nb2ControllerID=300\r\nb2Channel=17\r\n"},
    {"further inputs' channels out of range",
     "[Axis3]\r\nChannel=20\r\nControllerID=0\r\n[Button14]\r\nChannel=17\r\nControllerID=1\r\n"
     "[Hat1Down]\r\nChannel=0\r\nControllerID=0\r\n"},
};

// EXPECT rather than ASSERT, so one run reports every field that differs.
void expectSameAssignment(const TAssignment& a, const TAssignment& b, const char* which) {
    SCOPED_TRACE(which);
    EXPECT_EQ(a.Channel, b.Channel);
    EXPECT_EQ(a.Reverse, b.Reverse);
    EXPECT_EQ(a.Center, b.Center);
    EXPECT_EQ(a.Sens, b.Sens);
    EXPECT_EQ(a.ControllerID, b.ControllerID);
    // This compares raw bytes, including any padding or text behind a terminator, so both sides
    // must have filled the whole definition alike.
    EXPECT_EQ(std::memcmp(&a.Def, &b.Def, sizeof a.Def), 0) << "the definition played";
}

} // namespace

TEST_F(JoyCntrlTest, HeadlessReadsTheProfileAsTheWindowShowsIt) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        writeProfile(definitions() + QString::fromLatin1(row.settings));
        // Globals outlives each window, so without this a key the row leaves out could keep the
        // previous row's value.
        resetGlobals();
        TJoyCntrl& w = open();
        KorvaneGlobals& shown = Globals;
        // The definitions the start switch would copy from the lists' selections.
        selectDefinition(shown.Sliders, shown.SliderCount, w.XControllers->currentIndex(),
                         shown.AxisX.Def);
        selectDefinition(shown.Sliders, shown.SliderCount, w.YControllers->currentIndex(),
                         shown.AxisY.Def);
        selectDefinition(shown.Buttons, shown.ButtonCount, w.b1Controllers->currentIndex(),
                         shown.Btn1.Def);
        selectDefinition(shown.Buttons, shown.ButtonCount, w.b2Controllers->currentIndex(),
                         shown.Btn2.Def);

        // Declared before the player that is built on it, so it is destroyed after it.
        auto read = std::make_unique<KorvaneGlobals>();
        Player headless(*read);
        headless.load(Profile(iniPath_.toStdString()));
        // The player selects by the numbers load left in the records, the window by its lists'
        // current index. For xControllerID=7 both must still end at the same definition.
        headless.selectDefinitions({read->AxisX.ControllerID, read->AxisY.ControllerID,
                                    read->Btn1.ControllerID, read->Btn2.ControllerID});
        EXPECT_EQ(read->JoyResolution, shown.JoyResolution);
        EXPECT_EQ(read->JoyPeriod, shown.JoyPeriod);
        EXPECT_EQ(read->AxisX.Stop, w.xPause->isChecked());
        EXPECT_EQ(read->AxisY.Stop, w.yPause->isChecked());
        expectSameAssignment(read->AxisX, shown.AxisX, "horizontal");
        expectSameAssignment(read->AxisY, shown.AxisY, "vertical");
        expectSameAssignment(read->Btn1, shown.Btn1, "button 1");
        expectSameAssignment(read->Btn2, shown.Btn2, "button 2");
        // The loop indexes both lists by one counter, so a difference in size has to end the test
        // here. Entries are matched by position, which makes their order count too.
        ASSERT_EQ(read->Extra.Axes.size(), shown.Extra.Axes.size());
        for (size_t i = 0; i < shown.Extra.Axes.size(); ++i)
            EXPECT_EQ(read->Extra.Axes[i].A.Channel, shown.Extra.Axes[i].A.Channel) << "axis " << i;
        ASSERT_EQ(read->Extra.Buttons.size(), shown.Extra.Buttons.size());
        for (size_t i = 0; i < shown.Extra.Buttons.size(); ++i)
            EXPECT_EQ(read->Extra.Buttons[i].Channel, shown.Extra.Buttons[i].Channel) << i;
        ASSERT_EQ(read->Extra.Hats.size(), shown.Extra.Hats.size());
        for (size_t i = 0; i < shown.Extra.Hats.size(); ++i)
            EXPECT_EQ(read->Extra.Hats[i].Channel, shown.Extra.Hats[i].Channel) << "hat " << i;
        // The window goes before the next pass rewrites the profile and resets the records; w
        // dangles from here on.
        window_.reset();
    }
}
