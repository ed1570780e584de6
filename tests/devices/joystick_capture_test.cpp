// SPDX-License-Identifier: GPL-3.0-or-later
// Capture through SDL's real event path with a virtual joystick: positions, change bits, the
// period and threshold rules, and who may hold the capture.
#include "joystick_test_support.h"

#include <chrono>
#include <memory>

namespace {

constexpr uint16_t Centre = 32768;

struct AxesRow {
    int16_t sdlX, sdlY;
    uint16_t x, y;
};

TEST_F(JoystickTest, PositionsAreUnsignedWithXLowAndYHigh) {
    const AxesRow rows[] = {
        {-32768, 32767, 0, 65535}, {32767, -32768, 65535, 0}, {0, 0, 32768, 32768},
        {-1, 1, 32767, 32769},     {100, -100, 32868, 32668}, {32767, 32767, 65535, 65535},
    };
    VirtualJoystick stick;
    Recorder r;
    ASSERT_EQ(joySetCapture(&r, 0, 0, true), MMSYSERR_NOERROR);
    for (const AxesRow& row : rows) {
        SCOPED_TRACE(testing::Message() << "SDL " << row.sdlX << "," << row.sdlY);
        ASSERT_TRUE(stick.setAxes(row.sdlX, row.sdlY));
        ASSERT_FALSE(r.handled().empty());
        EXPECT_EQ(r.got.back(), move(row.x, row.y));
    }
    EXPECT_EQ(r.got.size(), std::size(rows));
    ASSERT_TRUE(stick.setAxis(1, 0)); // one axis moves, the other keeps its place
    EXPECT_EQ(r.handled().back(), move(65535, 32768));
}

TEST_F(JoystickTest, MovesOnlyBeyondTheThresholdFromTheLastMoveMessage) {
    for (uint16_t threshold : {0, 1, 600, 1000}) {
        SCOPED_TRACE(testing::Message() << "threshold " << threshold);
        VirtualJoystick stick;
        Recorder r;
        ASSERT_EQ(joySetCapture(&r, 0, 0, true), MMSYSERR_NOERROR);
        joySetThreshold(0, threshold);

        ASSERT_TRUE(stick.setAxis(0, int16_t(threshold))); // exactly the threshold: not more
        EXPECT_TRUE(r.handled().empty());
        ASSERT_TRUE(stick.setAxis(0, int16_t(threshold + 1)));
        ASSERT_EQ(r.handled().size(), 1u);
        EXPECT_EQ(r.got.back(), move(Centre + threshold + 1, Centre));

        // Small steps add up against the last move message, not the last step.
        const int step = threshold / 2 + 1;
        int y = 0, steps = 0;
        while (r.handled().size() == 1 && steps < 4) {
            y += step;
            ++steps;
            ASSERT_TRUE(stick.setAxis(1, int16_t(-y)));
        }
        ASSERT_EQ(r.got.size(), 2u);
        EXPECT_GT(y, int(threshold));
        EXPECT_LE(y - step, int(threshold));
        EXPECT_EQ(r.got.back(), move(Centre + threshold + 1, uint16_t(Centre - y)));
        joyReleaseCapture(0);
    }
}

TEST_F(JoystickTest, ThresholdSetBeforeCaptureIsKept) {
    VirtualJoystick stick;
    Recorder r;
    joySetThreshold(0, 5000);
    ASSERT_EQ(joySetCapture(&r, 0, 0, true), MMSYSERR_NOERROR);
    ASSERT_TRUE(stick.setAxis(0, 5000));
    EXPECT_TRUE(r.handled().empty());
    ASSERT_TRUE(stick.setAxis(0, 5001));
    EXPECT_EQ(r.handled().size(), 1u);
}

TEST_F(JoystickTest, FirstMovementAfterRestGoesOutAtOnceAndTheNextWaitsForThePeriod) {
    VirtualJoystick stick;
    Recorder r;
    ASSERT_EQ(joySetCapture(&r, 0, 60000, true), MMSYSERR_NOERROR);
    ASSERT_TRUE(stick.setAxis(0, 1000));
    EXPECT_EQ(r.handled(), std::vector{move(Centre + 1000, Centre)});
    ASSERT_TRUE(stick.setAxis(0, 2000));
    ASSERT_TRUE(stick.setAxis(1, 2000));
    EXPECT_EQ(r.handled().size(), 1u); // held back until the period is over
}

TEST_F(JoystickTest, HeldBackMovementGoesOutAtTheNextTickWithTheLatestPosition) {
    VirtualJoystick stick;
    Recorder r;
    ASSERT_EQ(joySetCapture(&r, 0, 1000, true), MMSYSERR_NOERROR);
    ASSERT_TRUE(stick.setAxis(0, 1000));
    ASSERT_TRUE(stick.setAxis(0, 2000));
    ASSERT_TRUE(stick.setAxis(0, 3000));
    ASSERT_TRUE(r.waitForCount(2));
    EXPECT_EQ(r.handled(), (std::vector{move(Centre + 1000, Centre), move(Centre + 3000, Centre)}));
}

TEST_F(JoystickTest, HeldBackMovementThatReturnsWithinTheThresholdIsNotSent) {
    using Clock = std::chrono::steady_clock; // the capture layer's clock
    constexpr std::chrono::milliseconds Period{200};
    VirtualJoystick stick;
    Recorder r;
    ASSERT_EQ(joySetCapture(&r, 0, Period.count(), true), MMSYSERR_NOERROR);
    joySetThreshold(0, 100);
    ASSERT_TRUE(stick.setAxis(0, 1000));
    // The move message went out before setAxis returned, so the held-back movement is due no
    // later than this.
    const Clock::time_point heldBackDue = Clock::now() + Period;
    ASSERT_TRUE(stick.setAxis(0, 3000)); // held back ...
    ASSERT_TRUE(stick.setAxis(0, 1050)); // ... and back near the sent position
    ASSERT_TRUE(stick.setButton(0, true));
    ASSERT_TRUE(stick.setButton(0, false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Clock::now() >= heldBackDue; }));
    // The marker: its press is serviced after the due time, so a move message for the held-back
    // movement would be posted by the time setButton returns. The move after it goes out at once,
    // which shows the capture layer saw the period end too.
    ASSERT_TRUE(stick.setButton(1, true));
    ASSERT_TRUE(stick.setAxis(0, 5000));
    EXPECT_EQ(r.handled(), (std::vector{move(Centre + 1000, Centre), down(0x100), up(0x100),
                                        down(0x200), move(Centre + 5000, Centre)}));
}

TEST_F(JoystickTest, ButtonsGiveTheirChangeBits) {
    VirtualJoystick stick;
    Recorder r;
    ASSERT_EQ(joySetCapture(&r, 0, 50, true), MMSYSERR_NOERROR);
    ASSERT_TRUE(stick.setButton(0, true));
    ASSERT_TRUE(stick.setButton(1, true));
    ASSERT_TRUE(stick.setButton(0, false));
    ASSERT_TRUE(stick.setButton(1, false));
    ASSERT_TRUE(stick.setButtons(true, true)); // one SDL update: one message, both bits
    ASSERT_TRUE(stick.setButtons(false, false));
    ASSERT_TRUE(stick.setButtons(true, false));
    ASSERT_TRUE(stick.setButtons(false, true)); // one goes up, the other down: two messages
    EXPECT_EQ(r.handled(), (std::vector{down(0x100), down(0x200), up(0x100), up(0x200), down(0x300),
                                        up(0x300), down(0x100), up(0x100), down(0x200)}));
}

TEST_F(JoystickTest, PressAndReleaseInsideOnePeriodBothArriveInOrder) {
    VirtualJoystick stick;
    Recorder r;
    ASSERT_EQ(joySetCapture(&r, 0, 60000, true), MMSYSERR_NOERROR);
    ASSERT_TRUE(stick.setAxis(0, 20000)); // a move message: the period runs from here
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(stick.setButton(1, true));
        ASSERT_TRUE(stick.setButton(1, false));
    }
    ASSERT_TRUE(stick.setAxis(0, -20000)); // held back by the period, buttons are not
    EXPECT_EQ(r.handled(), (std::vector{move(Centre + 20000, Centre), down(0x200), up(0x200),
                                        down(0x200), up(0x200), down(0x200), up(0x200)}));
}

TEST_F(JoystickTest, AMixedRunArrivesCompleteAndInOrder) {
    VirtualJoystick stick;
    Recorder r;
    ASSERT_EQ(joySetCapture(&r, 0, 0, true), MMSYSERR_NOERROR);
    std::vector<Recorded> expected;
    bool pressed[2] = {false, false};
    for (int i = 0; i < 300; ++i) {
        if (i % 3 == 0) {
            const int16_t x = int16_t((i * 7919) % 65536 - 32768);
            ASSERT_TRUE(stick.setAxes(x, int16_t(-x - 1)));
            expected.push_back(move(uint16_t(x + 32768), uint16_t(-x - 1 + 32768)));
        } else {
            const int b = i % 2;
            pressed[b] = !pressed[b];
            ASSERT_TRUE(stick.setButton(b, pressed[b]));
            expected.push_back(pressed[b] ? down(uint16_t(0x100 << b)) : up(uint16_t(0x100 << b)));
        }
    }
    EXPECT_EQ(r.handled(), expected);
}

TEST_F(JoystickTest, NotOnlyOnChangeSendsEveryPeriod) {
    VirtualJoystick stick;
    Recorder r;
    ASSERT_EQ(joySetCapture(&r, 0, 20, false), MMSYSERR_NOERROR);
    ASSERT_TRUE(r.waitForCount(3));
    for (const Recorded& m : r.handled())
        EXPECT_EQ(m, move(Centre, Centre));
}

TEST_F(JoystickTest, ReleasedCaptureSendsNothing) {
    VirtualJoystick stick;
    Recorder r;
    EXPECT_EQ(joyReleaseCapture(0), MMSYSERR_NOERROR); // nothing captured: fine
    ASSERT_EQ(joySetCapture(&r, 0, 0, true), MMSYSERR_NOERROR);
    ASSERT_TRUE(stick.setButton(0, true));
    joyReleaseCapture(0);
    ASSERT_TRUE(stick.setAxis(0, 30000));
    ASSERT_TRUE(stick.setButton(0, false));
    EXPECT_EQ(r.handled(), std::vector{down(0x100)});

    // Capture again while the button is down: its release is reported.
    ASSERT_TRUE(stick.setButton(0, true));
    ASSERT_EQ(joySetCapture(&r, 0, 0, true), MMSYSERR_NOERROR);
    ASSERT_TRUE(stick.setButton(0, false));
    EXPECT_EQ(r.handled(), (std::vector{down(0x100), up(0x100)}));
}

TEST_F(JoystickTest, OneReceiverHoldsTheCapture) {
    VirtualJoystick stick;
    Recorder first, second;
    ASSERT_EQ(joySetCapture(&first, 0, 50, true), MMSYSERR_NOERROR);
    EXPECT_NE(joySetCapture(&second, 0, 50, true), MMSYSERR_NOERROR);
    EXPECT_EQ(joySetCapture(&first, 0, 0, true), MMSYSERR_NOERROR); // new values, same holder
    ASSERT_TRUE(stick.setButton(0, true));
    EXPECT_EQ(first.handled(), std::vector{down(0x100)});
    EXPECT_TRUE(second.handled().empty());
    joyReleaseCapture(0);
    EXPECT_EQ(joySetCapture(&second, 0, 50, true), MMSYSERR_NOERROR);
}

TEST_F(JoystickTest, BadArgumentsFail) {
    VirtualJoystick stick;
    Recorder r;
    EXPECT_NE(joySetCapture(&r, 1, 50, true), MMSYSERR_NOERROR);
    EXPECT_NE(joySetCapture(nullptr, 0, 50, true), MMSYSERR_NOERROR);
    EXPECT_NE(joySetThreshold(1, 10), MMSYSERR_NOERROR);
    EXPECT_FALSE(joystickServiceState().captured);
}

TEST_F(JoystickTest, ADestroyedReceiverGivesUpTheCapture) {
    VirtualJoystick stick;
    auto r = std::make_unique<Recorder>();
    ASSERT_EQ(joySetCapture(r.get(), 0, 0, true), MMSYSERR_NOERROR);
    ASSERT_TRUE(stick.setButton(0, true)); // posted, not yet handled
    r.reset();
    EXPECT_FALSE(joystickServiceState().captured);
    ASSERT_TRUE(stick.setButton(0, false));
    QCoreApplication::sendPostedEvents();
    Recorder other;
    EXPECT_EQ(joySetCapture(&other, 0, 0, true), MMSYSERR_NOERROR);
}

} // namespace
