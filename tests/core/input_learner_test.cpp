// SPDX-License-Identifier: GPL-3.0-or-later
// Learning an input by touching it: the one touched is learned, and nothing else, once.
#include "core/input_learner.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

const std::vector<uint16_t> kResting = {32768, 32768, 32768, 0, 0}; // sticks centred, triggers at 0

TEST(InputLearner, TheTouchedInputAndNothingElse) {
    struct Touch {
        const char* what;
        int axis; // -1: a press of `input`
        uint16_t position;
        JoyInput input;
        bool learned;
    };
    // Each row after a fresh begin: a drifting stick, then the touch.
    const Touch rows[] = {
        {"a stick pushed a third of the way", 2, 32768 + 11000, axisInput(2), true},
        {"a trigger pulled an eighth and a bit", 4, 8193, axisInput(4), true},
        {"a trigger pulled exactly the distance", 4, 8192, {}, false},
        {"a stick pulled the other way", 1, 32768 - 8193, axisInput(1), true},
        {"a button", -1, 0, buttonInput(6), true},
        {"a hat direction", -1, 0, hatInput(0, HatDirection::Left), true},
        {"an axis the joystick did not report at first, counted from its first report",
         7,
         60000,
         {},
         false},
    };
    for (const Touch& t : rows) {
        SCOPED_TRACE(t.what);
        InputLearner l;
        l.begin(kResting);
        // Axis 0 rests a little off its centre and drifts there: never learned.
        for (const uint16_t drift : {33500, 31000, 34000, 32000})
            EXPECT_EQ(l.axisAt(0, drift), std::nullopt);
        const std::optional<JoyInput> got =
            t.axis < 0 ? l.pressed(t.input) : l.axisAt(t.axis, t.position);
        EXPECT_EQ(got, t.learned ? std::optional<JoyInput>(t.input) : std::nullopt);
        EXPECT_EQ(l.active(), !t.learned);
        // Once learned it is over: the next touch of another input is not learned.
        if (t.learned) {
            EXPECT_EQ(l.pressed(buttonInput(3)), std::nullopt);
            EXPECT_EQ(l.axisAt(3, 65535), std::nullopt);
        }
    }
}

TEST(InputLearner, OnlyTheInputsWantedAndNothingBeforeBeginOrAfterEnd) {
    InputLearner l;
    EXPECT_EQ(l.pressed(buttonInput(4)), std::nullopt);
    l.begin(kResting, [](JoyInput in) { return in.kind == JoyInputKind::Axis; });
    EXPECT_EQ(l.pressed(buttonInput(4)), std::nullopt);
    EXPECT_TRUE(l.active());
    EXPECT_EQ(l.axisAt(3, 65535), std::optional<JoyInput>(axisInput(3)));

    l.begin(kResting);
    l.end();
    EXPECT_EQ(l.axisAt(2, 0), std::nullopt);
    EXPECT_EQ(l.pressed(buttonInput(4)), std::nullopt);

    // Counted from the first report when the joystick was not there at the beginning.
    l.begin({});
    EXPECT_EQ(l.axisAt(5, 1000), std::nullopt);
    EXPECT_EQ(l.axisAt(5, 9000), std::nullopt);
    EXPECT_EQ(l.axisAt(5, 9193), std::optional<JoyInput>(axisInput(5)));
}

} // namespace
