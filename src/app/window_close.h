// SPDX-License-Identifier: GPL-3.0-or-later
// The close a window manager sends (WM_DELETE_WINDOW): Qt drops it while a modal box (the About
// box, a message) blocks the window, and the window stays open once the box goes, unsaved. The
// program takes that message itself and runs its own close, which ends the boxes first.
#pragma once

#include <QtGlobal>

#include <functional>

class QObject;

// While `context` lives, `close` runs (queued, on the GUI thread) for every WM_DELETE_WINDOW
// sent to the X window that `window` names at that moment (of the xcb connection `connection`);
// Qt no longer sees that message. Does nothing without a connection (not on X).
void watchWindowClose(QObject* context, void* connection, std::function<quintptr()> window,
                      std::function<void()> close);
