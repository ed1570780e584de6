// SPDX-License-Identifier: GPL-3.0-or-later
// Every window of the program lies wholly on its screen when it first appears, however small the
// screen's available area is in logical pixels (a laptop at 200 % scale has 960 × 540).
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// Where a window whose client area is `client`, inside a frame adding `frame`, goes in `area`:
// where the frame lies inside, exactly where it is; otherwise moved no further than needed to lie
// inside. A resizable window larger than the area is first made smaller, down to `minimum`; a
// window still larger than the area puts its frame's top left corner at the area's, so its title
// bar can be reached.
QRect fittedGeometry(const QRect& client, const QMargins& frame, const QRect& area,
                     const QSize& minimum, bool resizable);

// Makes `window` (a top-level window) lie inside the available area of its screen at its first
// showing, by fittedGeometry. Call it before the window is first shown. A position the program
// set is corrected before the window appears, with the frame of the program's other windows
// where one is shown; once the window manager has put the frame on and the window is on the
// screen, the window is looked at again with its own frame (a position the window manager chose
// is looked at only then).
void fitOnScreen(QWidget* window);
