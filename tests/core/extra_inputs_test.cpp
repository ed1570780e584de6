// SPDX-License-Identifier: GPL-3.0-or-later
// The further axes, buttons and hat directions of a gamepad.
#include "core/extra_inputs.h"
#include "core/transpose.h"
#include "core_test_support.h"
#include "recording_output.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

namespace {

class ExtraInputsTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        // A gamepad of 6 axes, 15 buttons and a hat.
        Globals.Extra.ensure(axisInput(5));
        Globals.Extra.ensure(buttonInput(14));
        Globals.Extra.ensure(hatInput(0, HatDirection::Left));
    }
    ExtraAxis& axis(int n) { return *Globals.Extra.axis(n); }
    TAssignment& input(JoyInput in) { return *Globals.Extra.assignment(in); }
    RecordingOutput out;
};

TEST_F(ExtraInputsTest, RecordsByTheJoysticksOwnNumbers) {
    ExtraInputs& x = Globals.Extra;
    EXPECT_EQ(x.Axes.size(), 4u);
    EXPECT_EQ(x.Buttons.size(), 13u);
    EXPECT_EQ(x.Hats.size(), 4u);
    EXPECT_EQ(x.axis(2), &x.Axes[0]);
    EXPECT_EQ(x.assignment(axisInput(5)), &x.Axes[3].A);
    EXPECT_EQ(x.assignment(buttonInput(2)), &x.Buttons[0]);
    EXPECT_EQ(x.assignment(hatInput(0, HatDirection::Down)), &x.Hats[2]);
    // The four of the main window and inputs beyond the tables have no record here.
    for (const JoyInput none : {axisInput(0), axisInput(1), axisInput(6), buttonInput(0),
                                buttonInput(1), buttonInput(15), hatInput(1, HatDirection::Up)})
        EXPECT_EQ(x.assignment(none), nullptr) << int(none.kind) << " " << none.number;

    // New records have no definition and the usual axis settings; growing keeps what exists.
    EXPECT_EQ(x.Buttons[0].ControllerID, kNoDefinition);
    EXPECT_EQ(x.Axes[0].A.Center, 5);
    EXPECT_EQ(x.Axes[0].A.Sens, 10);
    x.Axes[0].A.Channel = 9;
    x.ensure(axisInput(7));
    x.ensure(axisInput(3));
    EXPECT_EQ(x.Axes.size(), 6u);
    EXPECT_EQ(x.Axes[0].A.Channel, 9);
}

// All six axes of one movement: the two of the main window, then the four further ones, each
// with its own definition, channel and last value.
TEST_F(ExtraInputsTest, SixAxesEachSendTheirOwn) {
    Globals.AxisX = makeAssignment(makeDef(0, 127, {0xB0, 0x01, 0}, 2), 0);
    Globals.AxisY = makeAssignment(makeDef(0, 127, {0xB0, 0x02, 0}, 2), 1);
    const uint8_t controllers[] = {74, 71, 11, 2};
    for (int n = 2; n < 6; ++n)
        axis(n).A = makeAssignment(makeDef(0, 127, {0xB0, controllers[n - 2], 0}, 2), n);

    translateMove(Globals, &out, 0xFFFFFFFFu);
    const std::array<AxisPosition, 4> moved{{{2, 65535}, {3, 49152}, {4, 16384}, {5, 32768}}};
    std::array<std::optional<int16_t>, 4> shown;
    translateExtraAxes(Globals, &out, moved, shown);

    EXPECT_EQ(out.bytes(), (std::vector<Bytes>{{0xB0, 1, 120},
                                               {0xB1, 2, 120},
                                               {0xB2, 74, 120},
                                               {0xB3, 71, 90},
                                               {0xB4, 11, 30},
                                               {0xB5, 2, 60}}));
    EXPECT_EQ(shown[0], std::optional<int16_t>(57));
    EXPECT_EQ(shown[3], std::optional<int16_t>(-3));
    EXPECT_EQ(axis(3).Last, 90);
    EXPECT_EQ(Globals.LastX, 120);

    // The same positions again send nothing; a paused axis and an axis without a record
    // neither.
    out.clear();
    axis(2).A.Stop = true;
    const std::array<AxisPosition, 3> again{{{2, 0}, {3, 49152}, {9, 0}}};
    translateExtraAxes(Globals, &out, again, shown);
    EXPECT_TRUE(out.bytes().empty());
    EXPECT_FALSE(shown[0] || shown[1] || shown[2]);
    EXPECT_EQ(axis(2).Last, 120);
}

TEST_F(ExtraInputsTest, AxesFollowTheFineMappingToo) {
    Globals.Mapping = AxisMapping::Fine;
    axis(4).A = makeAssignment(makeDef(0, 127, {0xB0, 11, 0}, 2));
    const std::array<AxisPosition, 1> moved{{{4, 65535}}};
    translateExtraAxes(Globals, &out, moved);
    EXPECT_EQ(out.bytes(), (std::vector<Bytes>{{0xB0, 11, 127}}));
}

TEST_F(ExtraInputsTest, ButtonsAndHatDirectionsSendTopAndBottom) {
    input(buttonInput(7)) = makeAssignment(makeDef(128, 144, {0, 60, 100}), 2);
    input(hatInput(0, HatDirection::Up)) = makeAssignment(makeDef(0, 5, {0xC0, 0}, 1), 3);

    InputResult r = translateInput(Globals, &out, buttonInput(7), ButtonEdge::Press);
    EXPECT_STREQ(r.label, "On");
    r = translateInput(Globals, &out, buttonInput(7), ButtonEdge::Release);
    EXPECT_STREQ(r.label, "Off");
    translateInput(Globals, &out, hatInput(0, HatDirection::Up), ButtonEdge::Press);
    translateInput(Globals, &out, hatInput(0, HatDirection::Up), ButtonEdge::Release);
    EXPECT_EQ(out.bytes(),
              (std::vector<Bytes>{{0x92, 60, 100}, {0x82, 60, 100}, {0xC3, 5, 0}, {0xC3, 0, 0}}));
    EXPECT_FALSE(r.xPausePressed || r.yPausePressed);
}

TEST_F(ExtraInputsTest, HoldCodesFromAnyButtonHoldTheMainAxes) {
    input(buttonInput(9)) = makeAssignment(makeDef(0, 0, {255}));
    input(hatInput(0, HatDirection::Down)) = makeAssignment(makeDef(0, 0, {254}));
    Globals.AxisX.Stop = Globals.AxisY.Stop = true;

    InputResult r = translateInput(Globals, &out, buttonInput(9), ButtonEdge::Press);
    EXPECT_FALSE(Globals.AxisX.Stop);
    EXPECT_EQ(r.xPausePressed, std::optional<bool>(false));
    EXPECT_FALSE(r.yPausePressed);
    r = translateInput(Globals, &out, hatInput(0, HatDirection::Down), ButtonEdge::Press);
    EXPECT_FALSE(Globals.AxisY.Stop);
    EXPECT_EQ(r.yPausePressed, std::optional<bool>(false));
    r = translateInput(Globals, &out, buttonInput(9), ButtonEdge::Release);
    EXPECT_TRUE(Globals.AxisX.Stop);
    EXPECT_EQ(r.xPausePressed, std::optional<bool>(true));
    EXPECT_STREQ(r.label, "Off");
    EXPECT_TRUE(out.bytes().empty());
}

TEST_F(ExtraInputsTest, NothingWithoutOutputOrRecord) {
    input(buttonInput(3)) = makeAssignment(makeDef(0, 127, {0xB0, 64, 0}, 2));
    EXPECT_EQ(translateInput(Globals, nullptr, buttonInput(3), ButtonEdge::Press).label, nullptr);
    EXPECT_EQ(translateInput(Globals, &out, buttonInput(20), ButtonEdge::Press).label, nullptr);
    EXPECT_EQ(translateInput(Globals, &out, buttonInput(1), ButtonEdge::Press).label, nullptr);
    EXPECT_EQ(translateInput(Globals, &out, axisInput(3), ButtonEdge::Press).label, nullptr);
    const std::array<AxisPosition, 1> moved{{{2, 65535}}};
    axis(2).A = makeAssignment(makeDef(0, 127, {0xB0, 1, 0}, 2));
    translateExtraAxes(Globals, nullptr, moved);
    EXPECT_TRUE(out.bytes().empty());
    EXPECT_EQ(input(buttonInput(3)).Def.Msg[2], 0);
    EXPECT_EQ(axis(2).Last, 0);
}

TEST_F(ExtraInputsTest, DefinitionsCopiedByIndexAndAxesStoppedWithTheSwitch) {
    Globals.Sliders[0] = makeDef(0, 127, {0xB0, 74, 0}, 2);
    Globals.SliderCount = 1;
    Globals.Buttons[0] = makeDef(0, 127, {0xB0, 64, 0}, 2);
    Globals.Buttons[1] = makeDef(0, 0, {255});
    Globals.ButtonCount = 2;
    axis(2).A.ControllerID = 0;
    axis(3).A.ControllerID = 4; // beyond the table
    input(buttonInput(2)).ControllerID = 1;
    input(hatInput(0, HatDirection::Right)).ControllerID = 0;
    axis(3).A.Def.Count = 3; // something that must go

    selectExtraDefinitions(Globals);
    EXPECT_EQ(axis(2).A.Def.Msg[1], 74);
    EXPECT_EQ(axis(3).A.Def.Count, 0);
    EXPECT_EQ(input(buttonInput(2)).Def.Msg[0], 255);
    EXPECT_EQ(input(hatInput(0, HatDirection::Right)).Def.Msg[1], 64);
    EXPECT_EQ(input(buttonInput(3)).Def.Count, 0); // no definition

    axis(4).Paused = true;
    setExtraAxesRunning(Globals, true);
    EXPECT_FALSE(axis(2).A.Stop);
    EXPECT_TRUE(axis(4).A.Stop);
    setExtraAxesRunning(Globals, false);
    EXPECT_TRUE(axis(2).A.Stop);
}

// The one pick of a further input (More inputs' lists, learning, Assign to…): the table of its
// kind, a pad's being the buttons', and the transposing codes for buttons and hat directions only.
TEST_F(ExtraInputsTest, APickTakesTheTableOfItsKindAndTheCodesOnlyForButtons) {
    Globals.Sliders[0] = makeDef(0, 127, {0xB0, 74, 0}, 2);
    Globals.SliderCount = 1;
    Globals.Buttons[0] = makeDef(0, 127, {0xB0, 64, 0}, 2);
    Globals.Buttons[1] = makeDef(128, 144, {0, 62, 90});
    Globals.ButtonCount = 2;
    axis(3).Pad.Enabled = true;
    struct Row {
        JoyInput input;
        int index;
        uint8_t id;      // ControllerID after the pick
        uint8_t message; // the definition copied: its second byte, 0 for none
    };
    const Row rows[] = {
        {axisInput(2), 0, 0, 74},                        // a slider
        {axisInput(2), 1, kNoDefinition, 0},             // past the sliders
        {axisInput(3), 1, 1, 62},                        // a pad: a button definition
        {axisInput(3), 0, 0, 64},                        //
        {axisInput(3), 2, kNoDefinition, 0},             // past the buttons
        {axisInput(3), kOctaveUp, kNoDefinition, 0},     // a pad does not transpose
        {axisInput(2), kSemitoneDown, kNoDefinition, 0}, // nor does an axis
        {buttonInput(2), 1, 1, 62},                      //
        {buttonInput(2), kOctaveUp, kOctaveUp, 0},       // transposes, sending nothing
        {hatInput(0, HatDirection::Up), kSemitoneDown, kSemitoneDown, 0},
        {hatInput(0, HatDirection::Up), -1, kNoDefinition, 0},
        {buttonInput(3), kNoDefinition, kNoDefinition, 0}, // "(none)"
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message()
                     << int(r.input.kind) << " " << r.input.number << " pick " << r.index);
        TAssignment& a = input(r.input);
        a.ControllerID = 7;
        a.Def = makeDef(0, 1, {1, 1, 1});
        ASSERT_TRUE(assignExtraDefinition(Globals, r.input, r.index));
        EXPECT_EQ(a.ControllerID, r.id);
        EXPECT_EQ(a.Def.Msg[1], r.message);
    }
    EXPECT_FALSE(assignExtraDefinition(Globals, buttonInput(40), 0)); // no record
}

} // namespace
