// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the window system Qt is about to use can be reached, asked before QApplication exists
// (Qt aborts when it cannot open its display).
#pragma once

#include <string>

// Empty when the display can be used or the platform is one we do not check (offscreen,
// wayland, a list with a fallback); otherwise one line saying what is missing.
std::string missingDisplay(int argc, char** argv);

// With WAYLAND_DISPLAY set, no DISPLAY and no platform asked for, Qt is told to use Wayland:
// its own choice follows XDG_SESSION_TYPE, which may name X11 where there is no X server.
void preferWaylandWithoutX(int argc, char** argv);
