// SPDX-License-Identifier: GPL-3.0-or-later
// Joysticks coming and going: no joystick, unplugging during capture, plugging in again, and the
// pump that serves a joystick without a device node.
#include "joystick_test_support.h"

namespace {

constexpr uint16_t Centre = 32768;

TEST_F(JoystickTest, CaptureFailsWithoutAJoystick) {
    Recorder r;
    EXPECT_EQ(joySetCapture(&r, 0, 50, true), JOYERR_UNPLUGGED);
    { VirtualJoystick stick; } // plugged in and out again
    EXPECT_NE(joySetCapture(&r, 0, 50, true), MMSYSERR_NOERROR);
    EXPECT_FALSE(joystickServiceState().captured);
}

TEST_F(JoystickTest, UnpluggingWithAButtonHeldSendsItsButtonUp) {
    VirtualJoystick stick;
    Recorder r;
    ASSERT_EQ(joySetCapture(&r, 0, 0, true), MMSYSERR_NOERROR);
    ASSERT_TRUE(stick.setAxes(10000, -10000));
    ASSERT_TRUE(stick.setButtons(true, true));
    ASSERT_TRUE(stick.detach());
    // Both buttons go up; the stick is not reported recentred.
    EXPECT_EQ(r.handled(),
              (std::vector{move(Centre + 10000, Centre - 10000), down(0x300), up(0x300)}));
    EXPECT_TRUE(joystickServiceState().captured);
    EXPECT_FALSE(joystickServiceState().joystickOpen);
}

TEST_F(JoystickTest, PluggingInAgainResumesTheEvents) {
    VirtualJoystick stick;
    Recorder r;
    ASSERT_EQ(joySetCapture(&r, 0, 0, true), MMSYSERR_NOERROR);
    ASSERT_TRUE(stick.setAxis(0, 10000));
    ASSERT_TRUE(stick.setButton(0, true));
    ASSERT_TRUE(stick.detach());
    ASSERT_TRUE(stick.attach());
    ASSERT_TRUE(QTest::qWaitFor([] { return joystickServiceState().joystickOpen; }, 5000));
    ASSERT_TRUE(stick.setButton(1, true));
    ASSERT_TRUE(stick.setAxis(1, 5000));
    // The new stick's own position (centred) is reported, then its events.
    EXPECT_EQ(r.handled(),
              (std::vector{move(Centre + 10000, Centre), down(0x100), up(0x100),
                           move(Centre, Centre), down(0x200), move(Centre, Centre + 5000)}));
}

TEST_F(JoystickTest, AfterUnplugTheNextJoystickIsUsed) {
    auto first = std::make_unique<VirtualJoystick>();
    VirtualJoystick second;
    Recorder r;
    ASSERT_EQ(joySetCapture(&r, 0, 0, true), MMSYSERR_NOERROR);
    ASSERT_TRUE(second.setButton(0, true)); // not the captured one
    ASSERT_TRUE(first->setButton(0, true));
    first.reset();
    ASSERT_TRUE(second.setButton(0, false)); // the second stick now serves: its button was down
    EXPECT_EQ(r.handled(), (std::vector{down(0x100), up(0x100), up(0x100)}));
}

TEST_F(JoystickTest, AJoystickWithoutDeviceNodeIsPumped) {
    VirtualJoystick stick;
    stick.setLeaveToPump(true);
    Recorder r;
    ASSERT_EQ(joySetCapture(&r, 0, 0, true), MMSYSERR_NOERROR);
    const JoystickServiceState state = joystickServiceState();
    EXPECT_FALSE(state.wakesOnDevice);
    EXPECT_GT(state.pumpIntervalUs, 0u);
    // A virtual stick reports its state, not its history: each change is left to be picked up
    // before the next.
    ASSERT_TRUE(stick.setButton(0, true));
    ASSERT_TRUE(r.waitForCount(1));
    ASSERT_TRUE(stick.setAxis(0, 32767));
    ASSERT_TRUE(r.waitForCount(2));
    ASSERT_TRUE(stick.setButton(0, false));
    ASSERT_TRUE(r.waitForCount(3));
    EXPECT_EQ(r.handled(), (std::vector{down(0x100), move(65535, Centre), up(0x100)}));
}

TEST_F(JoystickTest, ShutdownWhileCapturedAndStartAgain) {
    {
        VirtualJoystick stick;
        Recorder r;
        ASSERT_EQ(joySetCapture(&r, 0, 0, true), MMSYSERR_NOERROR);
        joystickServicesShutdown(); // the stick's handle goes with SDL
        joystickServicesShutdown();
        EXPECT_EQ(joySetCapture(&r, 0, 0, true), JOYERR_UNPLUGGED); // a fresh SDL: no joystick
    }
    VirtualJoystick stick;
    Recorder r;
    ASSERT_EQ(joySetCapture(&r, 0, 0, true), MMSYSERR_NOERROR);
    ASSERT_TRUE(stick.setButton(1, true));
    EXPECT_EQ(r.handled(), std::vector{down(0x200)});
}

} // namespace
