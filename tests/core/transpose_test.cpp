// SPDX-License-Identifier: GPL-3.0-or-later
// Transposing the notes of buttons and pads from further buttons and hat directions.
#include "core/extra_inputs.h"
#include "core/pad.h"
#include "core/transpose.h"
#include "core_test_support.h"
#include "recording_output.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Button edges and axis samples go through the translation with a shift held in Globals.Transpose,
// and the recorded bytes show which notes came out. Inputs carrying a transpose code change the
// shift and send nothing themselves. A note's release has to use the shift its press had, so the
// tests change the shift between the two. SetUp rebuilds the shared Globals for each test, since a
// shift left by an earlier one would move the expected notes.
class TransposeTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        // These calls must come before the lines using input(), which dereferences the assignment
        // it looks up. Ensuring button 14 also provides buttons 2, 3, 9 and 10, and ensuring the
        // hat's Left also provides its Right.
        Globals.Extra.ensure(axisInput(2));
        Globals.Extra.ensure(buttonInput(14));
        Globals.Extra.ensure(hatInput(0, HatDirection::Left));
        Globals.Btn1.Def = makeDef(128, 144, {0, 60, 100}); // BUTTON NoteC4 B 128 T 144 0 60 100
        input(buttonInput(2)).Def = makeDef(128, 144, {0, 64, 100, 160, 64, 30}); // + poly AT
        input(buttonInput(3)).Def = makeDef(0, 127, {176, 64, 0}, 2);             // Sustain
        // From here on ControllerID holds a transpose code instead of the position of a
        // definition.
        input(buttonInput(10)).ControllerID = kOctaveUp;
        input(buttonInput(9)).ControllerID = kOctaveDown;
        input(hatInput(0, HatDirection::Right)).ControllerID = kSemitoneUp;
        input(hatInput(0, HatDirection::Left)).ControllerID = kSemitoneDown;
    }
    TAssignment& input(JoyInput in) { return *Globals.Extra.assignment(in); }
    // A whole press and release. For an input with a transpose code the shift moves once, on the
    // press.
    void tap(JoyInput in) {
        translateInput(Globals, &out, in, ButtonEdge::Press);
        translateInput(Globals, &out, in, ButtonEdge::Release);
    }
    // Empties the recorder as well, so a later call returns just what was sent in between.
    std::vector<Bytes> take() {
        std::vector<Bytes> b = out.bytes();
        out.clear();
        return b;
    }
    RecordingOutput out;
};

TEST_F(TransposeTest, CodesStepTheShiftWithinTheLimitAndSendNothing) {
    struct Step {
        JoyInput input;
        int shift; // after the press
    };
    // One running sequence in which each row starts from the shift the row before left. The
    // semitone step takes 36 to 35, so the octave down after it lands on 23 and not on 24.
    const Step steps[] = {
        {buttonInput(10), 12},
        {buttonInput(10), 24},
        {buttonInput(10), 36},
        {buttonInput(10), 36}, // the limit: 3 octaves
        {hatInput(0, HatDirection::Left), 35},
        {buttonInput(9), 23},
        {hatInput(0, HatDirection::Right), 24},
        {buttonInput(9), 12},
        {buttonInput(9), 0},
        {buttonInput(9), -12},
        {buttonInput(9), -24},
        {buttonInput(9), -36},
        {buttonInput(9), -36},
    };
    for (const Step& s : steps) {
        const InputResult r = translateInput(Globals, &out, s.input, ButtonEdge::Press);
        EXPECT_EQ(Globals.Transpose.Shift, s.shift);
        // The label is the same when the limit holds the shift where it was, as in the second
        // press at 36.
        EXPECT_STREQ(r.label, "On");
        EXPECT_EQ(translateInput(Globals, &out, s.input, ButtonEdge::Release).transposed, false);
    }
    EXPECT_TRUE(out.accepted.empty());

    // Starts again from no shift, now with a limit of 0 octaves: the press must neither move the
    // shift nor report a transposition.
    Globals.Transpose = {};
    Globals.Transpose.LimitOctaves = transposeLimitOctaves(0);
    EXPECT_FALSE(translateInput(Globals, &out, buttonInput(10), ButtonEdge::Press).transposed);
    EXPECT_EQ(Globals.Transpose.Shift, 0);
    // The limit is kept within 0 to 10 octaves: -4 becomes 0 and 99 becomes 10.
    EXPECT_EQ(transposeLimitOctaves(-4), 0);
    EXPECT_EQ(transposeLimitOctaves(99), 10);
}

TEST_F(TransposeTest, ANoteEndsAsItStartedAcrossShifts) {
    // Button 1 down at no shift, an octave up while it is held: its release ends note 60.
    translateButtons(Globals, &out, JOY_BUTTON1CHG, ButtonEdge::Press);
    tap(buttonInput(10));
    // Button 3 (note 64 with poly aftertouch) pressed at +12, released after a semitone down.
    translateInput(Globals, &out, buttonInput(2), ButtonEdge::Press);
    tap(hatInput(0, HatDirection::Left));
    translateButtons(Globals, &out, JOY_BUTTON1CHG, ButtonEdge::Release);
    translateInput(Globals, &out, buttonInput(2), ButtonEdge::Release);
    // Button 1 again at +11; the sustain pedal is no note and stays as it is.
    translateButtons(Globals, &out, JOY_BUTTON1CHG, ButtonEdge::Press);
    tap(buttonInput(3));
    translateButtons(Globals, &out, JOY_BUTTON1CHG, ButtonEdge::Release);
    // Note 64 pressed at +12 is 76, and its release is still 76 although the shift is +11 by then.
    // The poly pressure names the same note, so it moves along and goes out on both edges. Button
    // 1 pressed at +11 gives 60 + 11 = 71. The 64 in the B0 messages is a controller number, which
    // is not shifted.
    EXPECT_EQ(take(), (std::vector<Bytes>{{0x90, 60, 100},
                                          {0x90, 76, 100},
                                          {0xA0, 76, 30},
                                          {0x80, 60, 100},
                                          {0x80, 76, 100},
                                          {0xA0, 76, 30},
                                          {0x90, 71, 100},
                                          {0xB0, 64, 127},
                                          {0xB0, 64, 0},
                                          {0x80, 71, 100}}));
}

TEST_F(TransposeTest, NotesMovedPastTheMidiRangeAreNotSent) {
    // Ten octaves allow a shift of 120 either way, enough to push notes past both ends of 0 to
    // 127. The first octave up already takes note 120 to 132.
    Globals.Transpose.LimitOctaves = 10;
    Globals.Btn1.Def = makeDef(128, 144, {0, 120, 100, 176, 7, 100});
    tap(buttonInput(10));
    translateButtons(Globals, &out, JOY_BUTTON1CHG, ButtonEdge::Press);
    translateButtons(Globals, &out, JOY_BUTTON1CHG, ButtonEdge::Release);
    // Neither the note on nor its note off: the volume beside them still goes.
    EXPECT_EQ(take(), (std::vector<Bytes>{{0xB0, 7, 100}, {0xB0, 7, 100}}));
    // From +12 it takes 11 octaves down to reach -120; the remaining 5 taps must leave the shift
    // there.
    for (int i = 0; i < 16; ++i)
        tap(buttonInput(9));
    EXPECT_EQ(Globals.Transpose.Shift, -120);
    // The two sides of the lower end: 119 - 120 = -1 is not sent, while 120 - 120 = 0 is still a
    // valid note.
    Globals.Btn1.Def = makeDef(128, 144, {0, 119, 100});
    translateButtons(Globals, &out, JOY_BUTTON1CHG, ButtonEdge::Press);
    EXPECT_TRUE(take().empty());
    Globals.Btn1.Def = makeDef(128, 144, {0, 120, 100});
    translateButtons(Globals, &out, JOY_BUTTON1CHG, ButtonEdge::Press);
    EXPECT_EQ(take(), (std::vector<Bytes>{{0x90, 0, 100}}));
}

TEST_F(TransposeTest, APadsNoteEndsAsItStarted) {
    ExtraAxis& pad = *Globals.Extra.axis(2);
    pad.Pad.Enabled = true;
    pad.A.Def = makeDef(128, 144, {0, 36, 100});
    tap(buttonInput(9));
    // Full travel in a single sample strikes at velocity 127; the second sample, back at 0,
    // releases the pad.
    const AxisPosition strike{2, 65535, 0}, rest{2, 0, 1000};
    translateExtraAxes(Globals, &out, std::span(&strike, 1));
    // The shift goes from -12 to +12 while the pad is held. A release worked out from the current
    // shift would end note 48 and leave note 24 sounding.
    tap(buttonInput(10));
    tap(buttonInput(10));
    translateExtraAxes(Globals, &out, std::span(&rest, 1));
    EXPECT_EQ(take(), (std::vector<Bytes>{{0x90, 24, 127}, {0x80, 24, 127}}));
}

TEST_F(TransposeTest, AShiftedNoteStillEndsWhenCaptureStops) {
    ExtraAxis& pad = *Globals.Extra.axis(2);
    pad.Pad.Enabled = true;
    pad.A.Def = makeDef(128, 144, {0, 36, 100});
    tap(buttonInput(10));
    const AxisPosition strike{2, 65535, 0};
    translateExtraAxes(Globals, &out, std::span(&strike, 1));
    // The shift is cleared before the pads are released, so the note off has to come from what was
    // struck: 36 + 12 = 48, not the 36 of the definition.
    Globals.Transpose.Shift = 0; // as Stop resets it
    releasePads(Globals, out);
    EXPECT_EQ(take(), (std::vector<Bytes>{{0x90, 48, 127}, {0x80, 48, 127}}));
}

} // namespace
