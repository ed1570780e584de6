// SPDX-License-Identifier: GPL-3.0-or-later
// Joystick buttons from the virtual joystick to the bytes at the JACK client, through the window:
// the templates with their pressed and released values, both change bits in one message, and the
// hold buttons that resume and pause the axes.
#include "e2e_fixture.h"

#include <QLabel>
#include <QToolButton>

TEST_F(E2eTest, BothButtonsInOneMessageSendButtonOneFirst) {
    TJoyCntrl& w = openOn({.b1 = Sustain, .b2 = Note});
    startPlaying();

    setButtons(true, true); // one button-down message with 0x0300
    EXPECT_EQ(sent(), (Messages{{0xB0, 0x40, 0x7F}, {0x92, 0x3C, 0x64}}));
    EXPECT_EQ(w.Test->text(), QStringLiteral("On"));
    EXPECT_EQ(w.Test1->text(), QStringLiteral("On"));

    setButtons(false, false);
    EXPECT_EQ(sent(), (Messages{{0xB0, 0x40, 0x00}, {0x82, 0x3C, 0x64}}));
    EXPECT_EQ(w.Test->text(), QStringLiteral("Off"));
    EXPECT_EQ(w.Test1->text(), QStringLiteral("Off"));

    // One at a time, each press and release once.
    setButtons(false, true);
    setButtons(true, true);
    setButtons(true, false);
    setButtons(false, false);
    EXPECT_EQ(
        sent(),
        (Messages{{0x92, 0x3C, 0x64}, {0xB0, 0x40, 0x7F}, {0x82, 0x3C, 0x64}, {0xB0, 0x40, 0x00}}));
}

TEST_F(E2eTest, HoldButtonsResumeTheirAxisWhileHeld) {
    TJoyCntrl& w = openOn({.b1 = HoldX, .b2 = HoldY, .xPaused = true, .yPaused = true});
    ASSERT_TRUE(w.xPause->isChecked());
    ASSERT_TRUE(w.yPause->isChecked());
    startPlaying();

    moveTo(16384, 16384);
    EXPECT_EQ(sent(), Messages{}) << "both axes are paused";

    setButtons(true, false); // 255: the horizontal axis is held open
    EXPECT_FALSE(w.xPause->isChecked());
    EXPECT_TRUE(w.yPause->isChecked());
    EXPECT_EQ(w.Test->text(), QStringLiteral("On"));
    EXPECT_EQ(sent(), Messages{}) << "a hold button sends no MIDI";
    moveTo(65535, 65535);
    EXPECT_EQ(sent(), (Messages{{0xB0, 0x01, 120}}));

    setButtons(true, true); // 254: the vertical one too
    EXPECT_FALSE(w.yPause->isChecked());
    EXPECT_EQ(w.Test1->text(), QStringLiteral("On"));
    moveTo(16384, 16384);
    EXPECT_EQ(sent(), (Messages{{0xB0, 0x01, 30}, {0xE1, 0x04, 0x20}}));

    setButtons(false, true); // horizontal paused again
    EXPECT_TRUE(w.xPause->isChecked());
    EXPECT_EQ(w.Test->text(), QStringLiteral("Off"));
    moveTo(0, 0);
    EXPECT_EQ(sent(), (Messages{{0xE1, 0x00, 0x00}}));

    setButtons(false, false);
    EXPECT_TRUE(w.yPause->isChecked());
    EXPECT_EQ(w.Test1->text(), QStringLiteral("Off"));
    moveTo(65535, 65535);
    EXPECT_EQ(sent(), Messages{});
    EXPECT_EQ(w.Test->text(), QStringLiteral("Off"));
}
