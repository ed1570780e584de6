// SPDX-License-Identifier: GPL-3.0-or-later
// The start switch: one event per position change by the user, none from code.
#include "ui/widgets/biswitch.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class BiSwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        sw.setGeometry(0, 0, 30, 48);
        sw.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sw));
    }
    // The events so far, as a string: "S" for movedToStart, "P" for movedToStop.
    QString events() const {
        QString s;
        for (const auto& e : log)
            s += e;
        return s;
    }
    TBiSwitch sw;
    QStringList log;
    QMetaObject::Connection a =
        QObject::connect(&sw, &TBiSwitch::movedToStart, [this] { log << QStringLiteral("S"); });
    QMetaObject::Connection b =
        QObject::connect(&sw, &TBiSwitch::movedToStop, [this] { log << QStringLiteral("P"); });
    const QPoint top{15, 6};
    const QPoint bottom{15, 42};
};

TEST_F(BiSwitchTest, StartsStoppedAndTakesTheFocus) {
    EXPECT_TRUE(sw.pOn());
    EXPECT_EQ(sw.focusPolicy(), Qt::StrongFocus);
}

TEST_F(BiSwitchTest, SettingFromCodeRaisesNoEvent) {
    sw.setPOn(false);
    EXPECT_FALSE(sw.pOn());
    sw.setPOn(false);
    sw.setPOn(true);
    EXPECT_TRUE(sw.pOn());
    EXPECT_EQ(events(), QString());
}

TEST_F(BiSwitchTest, EachClickFlipsWithOneEvent) {
    QTest::mouseClick(&sw, Qt::LeftButton, {}, top);
    EXPECT_FALSE(sw.pOn());
    QTest::mouseClick(&sw, Qt::LeftButton, {}, top); // anywhere on the switch flips it
    EXPECT_TRUE(sw.pOn());
    QTest::mouseClick(&sw, Qt::LeftButton, {}, bottom);
    EXPECT_FALSE(sw.pOn());
    EXPECT_EQ(events(), QStringLiteral("SPS"));
    QTest::mouseClick(&sw, Qt::RightButton, {}, bottom);
    EXPECT_EQ(events(), QStringLiteral("SPS"));
}

TEST_F(BiSwitchTest, DragLeavesTheLeverWhereTheMouseEnds) {
    struct Case {
        bool from;
        QPoint via, to;
        bool expected;
        const char* events;
    };
    const Case cases[] = {
        {true, {15, 24}, {15, 4}, false, "S"},  // dragged up to "Start"
        {false, {15, 24}, {15, 44}, true, "P"}, // dragged down to "Stop"
        {true, {15, 10}, {15, 44}, true, ""},   // up and back down: no change, no event
        {true, {15, 10}, {15, 0}, false, "S"},  // up, released at the edge
    };
    for (const Case& c : cases) {
        sw.setPOn(c.from);
        log.clear();
        const QPoint start = c.from ? bottom : top;
        QTest::mousePress(&sw, Qt::LeftButton, {}, start);
        QTest::mouseMove(&sw, c.via);
        QTest::mouseMove(&sw, c.to);
        QTest::mouseRelease(&sw, Qt::LeftButton, {}, c.to);
        EXPECT_EQ(sw.pOn(), c.expected) << c.to.y();
        EXPECT_EQ(events(), QString::fromLatin1(c.events)) << c.to.y();
    }
}

TEST_F(BiSwitchTest, KeyboardMovesIt) {
    sw.setFocus();
    QTest::keyClick(&sw, Qt::Key_Up);
    EXPECT_FALSE(sw.pOn());
    QTest::keyClick(&sw, Qt::Key_Up); // already at "Start"
    QTest::keyClick(&sw, Qt::Key_Down);
    EXPECT_TRUE(sw.pOn());
    QTest::keyClick(&sw, Qt::Key_Down);
    QTest::keyClick(&sw, Qt::Key_Space);
    EXPECT_FALSE(sw.pOn());
    QTest::keyClick(&sw, Qt::Key_Space);
    EXPECT_TRUE(sw.pOn());
    QTest::keyClick(&sw, Qt::Key_A);
    EXPECT_EQ(events(), QStringLiteral("SPSP"));
}

TEST_F(BiSwitchTest, HandlerThatPutsItBackIsNotCalledAgain) {
    // The window returns the switch to stopped from inside the event when no output is open.
    QObject::connect(&sw, &TBiSwitch::movedToStart, &sw, [this] { sw.setPOn(true); });
    QTest::mouseClick(&sw, Qt::LeftButton, {}, top);
    EXPECT_TRUE(sw.pOn());
    EXPECT_EQ(events(), QStringLiteral("S"));
}

TEST_F(BiSwitchTest, PaintsBothPositionsDifferently) {
    const QImage stopped = sw.grab().toImage();
    sw.setPOn(false);
    const QImage started = sw.grab().toImage();
    EXPECT_NE(stopped, started);
}

} // namespace
