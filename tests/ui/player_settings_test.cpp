// The headless mode reads the profile into the same records the window fills from its controls:
// a table of hand-written profiles, each opened by the window and by loadPlayerSettings.
#include "joycntrl_fixture.h"

#include "settings/player_settings.h"

#include <QComboBox>
#include <QToolButton>

#include <cstring>

namespace {

struct Row {
    const char* what;
    const char* settings; // profile text after the definitions
};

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
};

void expectSameAssignment(const TAssignment& a, const TAssignment& b, const char* which) {
    SCOPED_TRACE(which);
    EXPECT_EQ(a.Channel, b.Channel);
    EXPECT_EQ(a.Reverse, b.Reverse);
    EXPECT_EQ(a.Center, b.Center);
    EXPECT_EQ(a.Sens, b.Sens);
    EXPECT_EQ(a.ControllerID, b.ControllerID);
    EXPECT_EQ(std::memcmp(&a.Def, &b.Def, sizeof a.Def), 0) << "the definition played";
}

} // namespace

TEST_F(JoyCntrlTest, HeadlessReadsTheProfileAsTheWindowShowsIt) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        writeProfile(definitions() + QString::fromLatin1(row.settings));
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

        auto read = std::make_unique<KorvaneGlobals>();
        loadPlayerSettings(Profile(iniPath_.toStdString()), *read);
        EXPECT_EQ(read->JoyResolution, shown.JoyResolution);
        EXPECT_EQ(read->JoyPeriod, shown.JoyPeriod);
        EXPECT_EQ(read->AxisX.Stop, w.xPause->isChecked());
        EXPECT_EQ(read->AxisY.Stop, w.yPause->isChecked());
        expectSameAssignment(read->AxisX, shown.AxisX, "horizontal");
        expectSameAssignment(read->AxisY, shown.AxisY, "vertical");
        expectSameAssignment(read->Btn1, shown.Btn1, "button 1");
        expectSameAssignment(read->Btn2, shown.Btn2, "button 2");
        window_.reset();
    }
}
