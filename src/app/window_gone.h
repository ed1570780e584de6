// SPDX-License-Identifier: GPL-3.0-or-later
// A window destroyed from outside (xdotool windowclose, a killed window manager's cleanup):
// X tells its client with DestroyNotify, which Qt does not act on; the program ends as on a
// close instead of running on without a window.
#pragma once

#include <QtGlobal>

#include <functional>

class QObject;

// While `context` lives, `gone` runs once the X window that `window` names at that moment has
// been destroyed: a window whose native window is rebuilt (On Top changes the window's flags)
// destroys its old one, which is no end. Does nothing where the program is not on X.
void watchWindowGone(QObject* context, std::function<quintptr()> window,
                     std::function<void()> gone);
