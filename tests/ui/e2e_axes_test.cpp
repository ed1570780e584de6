// SPDX-License-Identifier: GPL-3.0-or-later
// Stick movements from the virtual joystick to the bytes at the JACK client, through the window:
// the start switch, the axis mapping under the user's centre, range and reverse settings, the
// pause buttons and the switch moved back to stop.
#include "e2e_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QScrollBar>
#include <QToolButton>

namespace {

// The user sets a scroll bar with the keyboard: Home, then the Right arrow one step at a time.
void scrollTo(QScrollBar* bar, int value) {
    QTest::keyClick(bar, Qt::Key_Home);
    for (int i = 0; i < value; ++i)
        QTest::keyClick(bar, Qt::Key_Right);
    ASSERT_EQ(bar->value(), value) << bar->objectName().toStdString();
}

// The horizontal axis on a 7-bit slider (B0 01 L, Bottom 0, Top 127) and the vertical one on a
// 14-bit slider (E0 L H on channel 2, Bottom 0, Top 16383): the settings the user has made, the
// stick's position, and what goes out (nothing for an axis whose value did not change) and is
// shown (nullptr: the label keeps its text).
struct MoveRow {
    int xCentre, xRange, yCentre;
    bool xReverse;
    uint16_t x, y;
    Messages bytes;
    const char* xShown;
    const char* yShown;
};

const MoveRow kMoves[] = {
    // Centre 5, range 10. The stick rests at 32768 and the last values start at 0.
    {5, 10, 5, false, 16384, 16384, {{0xB0, 0x01, 30}, {0xE1, 0x04, 0x20}}, "-33", "-4091"},
    {5, 10, 5, false, 0, 0, {{0xB0, 0x01, 0}, {0xE1, 0x00, 0x00}}, "-63", "-8191"},
    {5, 10, 5, false, 32767, 32767, {{0xB0, 0x01, 60}, {0xE1, 0x7E, 0x3F}}, "-3", "-1"},
    // The 7-bit value moves in steps of 10: still 60, only the 14-bit one changes (9210).
    {5, 10, 5, false, 36864, 36864, {{0xE1, 0x7A, 0x47}}, nullptr, "1019"},
    {5, 10, 5, false, 49152, 49152, {{0xB0, 0x01, 90}, {0xE1, 0x78, 0x5F}}, "27", "4089"},
    {5, 10, 5, false, 65535, 65535, {{0xB0, 0x01, 120}, {0xE1, 0x7C, 0x7F}}, "57", "8189"},
    // Centre 10 on both axes.
    {10, 10, 10, false, 0, 0, {{0xB0, 0x01, 0}, {0xE1, 0x00, 0x00}}, "-63", "-8191"},
    {10, 10, 10, false, 16384, 16384, {{0xB0, 0x01, 60}, {0xE1, 0x03, 0x40}}, "-3", "4"},
    {10, 10, 10, false, 32768, 32768, {{0xB0, 0x01, 120}, {0xE1, 0x7C, 0x7F}}, "57", "8189"},
    {10, 10, 10, false, 49152, 49152, {{0xB0, 0x01, 126}, {0xE1, 0x7E, 0x7F}}, "63", "8191"},
    {10, 10, 10, false, 65535, 65535, {}, nullptr, nullptr}, // both clamped as before
    // Horizontal centre 0; the vertical axis stays clamped at 16382 and sends nothing.
    {0, 10, 10, false, 0, 65535, {{0xB0, 0x01, 0}}, "-63", nullptr},
    {0, 10, 10, false, 32768, 65535, {}, nullptr, nullptr},
    {0, 10, 10, false, 49152, 65535, {{0xB0, 0x01, 60}}, "-3", nullptr},
    {0, 10, 10, false, 65535, 65535, {{0xB0, 0x01, 120}}, "57", nullptr},
    // Horizontal range 5, then 0.
    {5, 5, 10, false, 0, 65535, {{0xB0, 0x01, 30}}, "-33", nullptr},
    {5, 5, 10, false, 16384, 65535, {{0xB0, 0x01, 45}}, "-18", nullptr},
    {5, 5, 10, false, 32768, 65535, {{0xB0, 0x01, 60}}, "-3", nullptr},
    {5, 5, 10, false, 65535, 65535, {{0xB0, 0x01, 90}}, "27", nullptr},
    {5, 0, 10, false, 0, 65535, {{0xB0, 0x01, 60}}, "-3", nullptr},
    {5, 0, 10, false, 49152, 65535, {}, nullptr, nullptr},
    // Reversed, centre 5, range 10.
    {5, 10, 10, true, 0, 65535, {{0xB0, 0x01, 120}}, "57", nullptr},
    {5, 10, 10, true, 65535, 65535, {{0xB0, 0x01, 0}}, "-63", nullptr},
};

} // namespace

TEST_F(E2eTest, AxesSendTheMappedValuesUntilTheSwitchStops) {
    TJoyCntrl& w = openOn();
    startPlaying();
    EXPECT_EQ(sent(), Messages{}) << "starting capture sent something";

    QString shownX, shownY;
    for (const MoveRow& row : kMoves) {
        SCOPED_TRACE(testing::Message()
                     << "centre " << row.xCentre << "/" << row.yCentre << ", range " << row.xRange
                     << ", reverse " << row.xReverse << ", position " << row.x << "," << row.y);
        scrollTo(w.XCenter, row.xCentre);
        scrollTo(w.XSens, row.xRange);
        scrollTo(w.YCenter, row.yCentre);
        if (w.xRev->isChecked() != row.xReverse) QTest::mouseClick(w.xRev, Qt::LeftButton);
        ASSERT_EQ(w.xRev->isChecked(), row.xReverse);

        moveTo(row.x, row.y);
        const Messages got = sent();
        EXPECT_EQ(got, row.bytes) << hexOf(got);
        if (row.xShown) shownX = QString::fromLatin1(row.xShown);
        if (row.yShown) shownY = QString::fromLatin1(row.yShown);
        EXPECT_EQ(w.Test->text(), shownX);
        EXPECT_EQ(w.Test1->text(), shownY);
    }

    // The switch moved back (keyboard, towards "Stop"): capture ends and nothing is translated.
    QTest::keyClick(w.Start, Qt::Key_Down);
    EXPECT_TRUE(w.Start->pOn());
    EXPECT_FALSE(w.Running());
    EXPECT_FALSE(joystickServiceState().captured);
    const uint64_t before = posted();
    ASSERT_TRUE(stick_.setAxes(VirtualJoystick::toSdl(16384), VirtualJoystick::toSdl(16384)));
    ASSERT_TRUE(stick_.setButtons(true, true));
    QCoreApplication::sendPostedEvents(&w, 0);
    EXPECT_EQ(posted(), before);
    EXPECT_EQ(sent(), Messages{});
    EXPECT_EQ(w.Test->text(), shownX);
}

TEST_F(E2eTest, PauseButtonsStopOneAxisEach) {
    TJoyCntrl& w = openOn();
    startPlaying();
    moveTo(16384, 16384);
    EXPECT_EQ(sent(), (Messages{{0xB0, 0x01, 30}, {0xE1, 0x04, 0x20}}));

    QTest::mouseClick(w.xPause, Qt::LeftButton);
    ASSERT_TRUE(w.xPause->isChecked());
    moveTo(0, 0);
    EXPECT_EQ(sent(), (Messages{{0xE1, 0x00, 0x00}}));
    EXPECT_EQ(w.Test->text(), QStringLiteral("-33"));
    EXPECT_EQ(w.Test1->text(), QStringLiteral("-8191"));

    QTest::mouseClick(w.yPause, Qt::LeftButton);
    ASSERT_TRUE(w.yPause->isChecked());
    moveTo(65535, 65535);
    EXPECT_EQ(sent(), Messages{});

    // Resumed: the horizontal axis goes on from the last value it sent.
    QTest::mouseClick(w.xPause, Qt::LeftButton);
    ASSERT_FALSE(w.xPause->isChecked());
    moveTo(49152, 49152);
    EXPECT_EQ(sent(), (Messages{{0xB0, 0x01, 90}}));

    QTest::mouseClick(w.yPause, Qt::LeftButton);
    moveTo(65535, 65535);
    EXPECT_EQ(sent(), (Messages{{0xB0, 0x01, 120}, {0xE1, 0x7C, 0x7F}}));
}
