// SPDX-License-Identifier: GPL-3.0-or-later
// Joystick buttons: pressed and released values, hold codes, both buttons in one event.
#include "core/translation.h"
#include "core_test_support.h"
#include "recording_output.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs joystick button events through translateButtons and checks the messages sent, the labels
// returned and the pause state of the two axes. SetUp resets Globals, because the tests put their
// definitions into that shared record and a press may rewrite the copy held there. The press and
// release helpers send one edge each into the same recording output. Their order matters, since a
// press can change what the next release does.
class ButtonEvent : public ::testing::Test {
protected:
    void SetUp() override { resetGlobals(); }

    ButtonResult press(uint16_t bits) {
        return translateButtons(Globals, &out, bits, ButtonEdge::Press);
    }
    ButtonResult release(uint16_t bits) {
        return translateButtons(Globals, &out, bits, ButtonEdge::Release);
    }
    RecordingOutput out;
};

// One definition with the full message expected at each edge. The channel counts from 0 and goes
// into the status byte, so 0xB0 on channel 2 is sent as 0xB2.
struct ValueCase {
    std::string name;
    TControllerDef def;
    int channel;
    Bytes pressed, released;
};

class ButtonValues : public ButtonEvent, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ButtonValues, PressSendsTopReleaseSendsBottom) {
    const ValueCase& c = GetParam();
    Globals.Btn1 = makeAssignment(c.def, c.channel);

    const ButtonResult down = press(JOY_BUTTON1CHG);
    EXPECT_STREQ(down.label1, "On");
    EXPECT_EQ(down.label2, nullptr);
    const ButtonResult up = release(JOY_BUTTON1CHG);
    EXPECT_STREQ(up.label1, "Off");

    EXPECT_EQ(out.bytes(), (std::vector<Bytes>{c.pressed, c.released}));
    // These are optionals, so the question is whether one is set at all; a pause result holding
    // false would fail here too.
    EXPECT_FALSE(down.xPausePressed || down.yPausePressed || up.xPausePressed || up.yPausePressed);
}

// With value position 0 the value lands on the status byte, so Top 144 gives 0x90 and Bottom 128
// gives 0x80. Top 300 is 0x12C and leaves 0x2C, while Bottom -1 leaves 0xFF. A template of two
// bytes still goes out as three, the last one 0.
INSTANTIATE_TEST_SUITE_P(
    Definitions, ButtonValues,
    ::testing::Values(
        // BUTTON ... B 0 T 127 176 64 L on channel 3 (2 inside the program)
        ValueCase{"ControlChange",
                  makeDef(0, 127, {0xB0, 0x40, 0}, 2),
                  2,
                  {0xB2, 0x40, 0x7F},
                  {0xB2, 0x40, 0x00}},
        // BUTTON Note B 128 T 144 0 60 100: the values replace the status byte.
        ValueCase{"NoteWithoutL",
                  makeDef(128, 144, {0x00, 0x3C, 0x64}),
                  0,
                  {0x90, 0x3C, 0x64},
                  {0x80, 0x3C, 0x64}},
        // BUTTON Prog 192 5: Top and Bottom 0 overwrite the C0, so no program change.
        ValueCase{"ProgWithoutValues",
                  makeDef(0, 0, {0xC0, 0x05}),
                  4,
                  {0x04, 0x05, 0x00},
                  {0x04, 0x05, 0x00}},
        // The low 8 bits of the values, not masked to 7.
        ValueCase{"LowEightBits",
                  makeDef(-1, 300, {0xB0, 0x40, 0}, 2),
                  0,
                  {0xB0, 0x40, 0x2C},
                  {0xB0, 0x40, 0xFF}},
        // A value position outside the template is not written.
        ValueCase{"PositionOutside",
                  makeDef(0, 127, {0xB0, 0x40, 0x11}, 250),
                  0,
                  {0xB0, 0x40, 0x11},
                  {0xB0, 0x40, 0x11}}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

// A first template byte of 255 ties the button to AxisX here, and 254 to AxisY. The axis is open
// while the button is held: the press clears Stop and the release sets it, without sending a
// message.
TEST_F(ButtonEvent, HoldButtonsResumeAndPauseTheirAxis) {
    Globals.Btn1 = makeAssignment(makeDef(0, 0, {255}));
    Globals.Btn2 = makeAssignment(makeDef(0, 0, {254}));
    Globals.AxisX.Stop = true;
    Globals.AxisY.Stop = true;

    ButtonResult r = press(JOY_BUTTON1CHG);
    EXPECT_FALSE(Globals.AxisX.Stop);
    EXPECT_TRUE(Globals.AxisY.Stop);
    // The optional tells three states apart: unset when the axis was not touched, false after a
    // press, true after a release.
    EXPECT_EQ(r.xPausePressed, std::optional<bool>(false));
    EXPECT_FALSE(r.yPausePressed);
    EXPECT_STREQ(r.label1, "On");

    r = release(JOY_BUTTON1CHG);
    EXPECT_TRUE(Globals.AxisX.Stop);
    EXPECT_EQ(r.xPausePressed, std::optional<bool>(true));
    EXPECT_STREQ(r.label1, "Off");

    r = press(JOY_BUTTON2CHG);
    EXPECT_FALSE(Globals.AxisY.Stop);
    EXPECT_TRUE(Globals.AxisX.Stop);
    EXPECT_EQ(r.yPausePressed, std::optional<bool>(false));
    EXPECT_FALSE(r.xPausePressed);
    EXPECT_STREQ(r.label2, "On");
    EXPECT_EQ(r.label1, nullptr);

    r = release(JOY_BUTTON2CHG);
    EXPECT_TRUE(Globals.AxisY.Stop);
    EXPECT_EQ(r.yPausePressed, std::optional<bool>(true));

    EXPECT_EQ(out.calls, 0);
}

TEST_F(ButtonEvent, TopOf255TurnsTheButtonIntoAHoldButton) {
    // BUTTON X T 255 176 64: no L, so the first press writes 255 over the status byte.
    Globals.Buttons[0] = makeDef(0, 255, {0xB0, 0x40});
    Globals.ButtonCount = 1;
    // Copies slot 0 into Btn1. The events change that copy, while Buttons[0] keeps its B0 and can
    // be copied again.
    selectDefinition(Globals.Buttons, Globals.ButtonCount, 0, Globals.Btn1.Def);

    press(JOY_BUTTON1CHG);
    EXPECT_EQ(out.bytes(), (std::vector<Bytes>{{0xFF, 0x40, 0x00}}));

    // The stored first byte is now 255, so this release takes the hold path and pauses AxisX
    // instead of sending Bottom 0.
    const ButtonResult up = release(JOY_BUTTON1CHG);
    EXPECT_TRUE(Globals.AxisX.Stop);
    EXPECT_EQ(up.xPausePressed, std::optional<bool>(true));
    const ButtonResult down = press(JOY_BUTTON1CHG);
    EXPECT_FALSE(Globals.AxisX.Stop);
    EXPECT_EQ(down.xPausePressed, std::optional<bool>(false));
    EXPECT_EQ(out.bytes().size(), 1u);

    // Copying the definition again makes it a sending button once more.
    selectDefinition(Globals.Buttons, Globals.ButtonCount, 0, Globals.Btn1.Def);
    out.clear();
    press(JOY_BUTTON1CHG);
    EXPECT_EQ(out.bytes(), (std::vector<Bytes>{{0xFF, 0x40, 0x00}}));
}

TEST_F(ButtonEvent, BothBitsHandleButtonOneFirst) {
    Globals.Btn1 = makeAssignment(makeDef(0, 127, {0xB0, 0x40, 0}, 2), 0);
    Globals.Btn2 = makeAssignment(makeDef(0, 100, {0x90, 0x3C, 0}, 2), 1);

    const ButtonResult down = press(JOY_BUTTON1CHG | JOY_BUTTON2CHG);
    EXPECT_STREQ(down.label1, "On");
    EXPECT_STREQ(down.label2, "On");
    const ButtonResult up = release(JOY_BUTTON1CHG | JOY_BUTTON2CHG);
    EXPECT_STREQ(up.label1, "Off");
    EXPECT_STREQ(up.label2, "Off");

    // Both buttons are handled within one edge, so the messages alternate: Btn1 on channel 0, then
    // Btn2 on channel 1, where 0x90 becomes 0x91.
    EXPECT_EQ(out.bytes(),
              (std::vector<Bytes>{
                  {0xB0, 0x40, 127}, {0x91, 0x3C, 100}, {0xB0, 0x40, 0}, {0x91, 0x3C, 0}}));
}

TEST_F(ButtonEvent, OtherBitsAreIgnored) {
    Globals.Btn1 = makeAssignment(makeDef(0, 127, {0xB0, 0x40, 0}, 2));
    const ButtonResult r = press(0x0001 | 0x0400 | 0x8000);
    EXPECT_EQ(r.label1, nullptr);
    EXPECT_EQ(r.label2, nullptr);
    EXPECT_EQ(out.calls, 0);
}

TEST_F(ButtonEvent, WithoutOutputNothingChanges) {
    Globals.Btn1 = makeAssignment(makeDef(0, 127, {0xB0, 0x40, 0}, 2));
    Globals.Btn2 = makeAssignment(makeDef(0, 0, {255}));
    Globals.AxisX.Stop = true;
    const KorvaneGlobals before = Globals;

    for (ButtonEdge edge : {ButtonEdge::Press, ButtonEdge::Release}) {
        // Called directly because press and release pass &out. Btn2 is a hold button, which sends
        // no message of its own, yet without an output it gets no label or pause result either.
        const ButtonResult r =
            translateButtons(Globals, nullptr, JOY_BUTTON1CHG | JOY_BUTTON2CHG, edge);
        EXPECT_EQ(r.label1, nullptr);
        EXPECT_EQ(r.label2, nullptr);
        EXPECT_FALSE(r.xPausePressed || r.yPausePressed);
    }
    EXPECT_TRUE(Globals.AxisX.Stop);
    EXPECT_EQ(0, std::memcmp(&Globals.Btn1, &before.Btn1, sizeof(TAssignment)));
}

// The label follows the edge, not the sending: with Count 0 no message goes out, yet the press
// still reports On.
TEST_F(ButtonEvent, ZeroDefinitionSendsNothing) {
    // An input without a definition holds an all-zero record.
    EXPECT_STREQ(press(JOY_BUTTON1CHG).label1, "On");
    EXPECT_EQ(out.calls, 0);
}

} // namespace
