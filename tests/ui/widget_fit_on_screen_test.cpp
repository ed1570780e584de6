// SPDX-License-Identifier: GPL-3.0-or-later
// Windows on screens too small for where they were put: the rule, and a window following it.
#include "ui/widgets/fit_on_screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Checks where a window ends up when it does not lie inside its screen's usable area, in two
// stages. A table of plain rectangles goes through fittedGeometry(), which tests the arithmetic
// without a window. Two real windows then go through fitOnScreen() before they are shown, to see
// the rule at work on the screen. Client rectangles leave out the frame, but its margins must fit
// inside the area as well.
struct FitCase {
    const char* what;
    QRect client;
    QMargins frame;
    QRect area;
    QSize minimum;
    bool resizable;
    QRect expected;
};

// The main window's frame under a typical window manager: a title bar and thin borders.
const QMargins kFrame(1, 20, 1, 5);

// With the frame counted in, the lowest top on a 540 high area is 540 - 5 - 360 = 175, and the
// rightmost left on a 1024 wide one is 1024 - 1 - 438 = 585. A window too large for the area is
// held at its top left. A resizable one is cut first, here to 540 - 20 - 5 = 515 high, but never
// below its minimum.
const FitCase kCases[] = {
    {"fits: stays exactly",
     {242, 288, 438, 360},
     kFrame,
     {0, 0, 1024, 768},
     {},
     false,
     {242, 288, 438, 360}},
    {"frame touching every edge still fits",
     {1, 20, 1022, 743},
     kFrame,
     {0, 0, 1024, 768},
     {},
     false,
     {1, 20, 1022, 743}},
    {"960x540 (1920x1080 at 200 %): up until the frame's bottom meets the edge",
     {242, 288, 438, 360},
     kFrame,
     {0, 0, 960, 540},
     {},
     false,
     {242, 175, 438, 360}},
    {"no frame known: the window itself meets the edge",
     {242, 288, 438, 360},
     {},
     {0, 0, 960, 540},
     {},
     false,
     {242, 180, 438, 360}},
    {"off the right edge: left, just enough",
     {700, 100, 438, 360},
     kFrame,
     {0, 0, 1024, 768},
     {},
     false,
     {585, 100, 438, 360}},
    {"above a panel at the top: down to the work area",
     {242, 10, 438, 360},
     kFrame,
     {0, 30, 1024, 738},
     {},
     false,
     {242, 50, 438, 360}},
    {"left of a second screen's area: right, to its edge",
     {1800, 100, 438, 360},
     kFrame,
     {1920, 0, 1280, 1024},
     {},
     false,
     {1921, 100, 438, 360}},
    {"fixed and taller than the area: the title bar stays on the screen",
     {242, 288, 438, 360},
     kFrame,
     {0, 0, 400, 300},
     {},
     false,
     {1, 20, 438, 360}},
    {"resizable and larger than the area: made to fit",
     {100, 100, 720, 560},
     kFrame,
     {0, 0, 960, 540},
     {200, 150},
     true,
     {100, 20, 720, 515}},
    {"resizable, but its least size is larger: that size, title bar on the screen",
     {100, 100, 720, 560},
     kFrame,
     {0, 0, 400, 300},
     {500, 400},
     true,
     {1, 20, 500, 400}},
};

TEST(FitOnScreen, Rule) {
    for (const FitCase& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fittedGeometry(c.client, c.frame, c.area, c.minimum, c.resizable), c.expected);
    }
}

// A real window put partly below the screen's bottom edge, then shown: it is inside when it
// appears, and the one put where it fits stays where it was put.
TEST(FitOnScreen, WindowShownInsideItsScreen) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    ASSERT_GT(area.height(), 100);
    ASSERT_GT(area.width(), 200);

    QWidget low;
    // Reaches 49 pixels too low: 90 rows starting at bottom() - 40, where bottom() is the last row
    // inside the area.
    low.setGeometry(area.left() + 20, area.bottom() - 40, 150, 90);
    low.setFixedSize(150, 90);
    fitOnScreen(&low);
    low.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&low));
    // Polled, since a window manager may add the frame and move the window after it is exposed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return area.contains(low.frameGeometry()); }, 5000))
        << "at " << low.frameGeometry().top() << " to " << low.frameGeometry().bottom();
    // Moved no more than needed: left is unchanged, and the frame's last row is the area's last
    // row.
    EXPECT_EQ(low.geometry().left(), area.left() + 20);
    EXPECT_EQ(low.frameGeometry().bottom(), area.bottom());

    QWidget fitting;
    const QRect put(area.left() + 10, area.top() + 10, 150, 90);
    fitting.setGeometry(put);
    fitOnScreen(&fitting);
    fitting.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fitting));
    // Lets a move still in the queue happen before the position is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(fitting.geometry(), put);
}

} // namespace
