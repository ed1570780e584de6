// SPDX-License-Identifier: GPL-3.0-or-later
// Playing without a window (korvane --headless): the profile's saved settings, the remembered
// output and the joystick, through the same classes the window uses. Needs no display.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

class QCoreApplication;

// Runs until SIGTERM, SIGINT or SIGHUP (signal_close must be installed first): then the output is
// reset and closed and 0 is returned. `profilePath` empty: the profile Korvane locates. One line
// per event of note goes to `log`. `started`, when given, runs in the event loop once all is set
// up. Writes nothing to the profile.
int runHeadless(int& argc, char** argv, const std::string& profilePath, std::FILE* log = stderr,
                const std::function<void(QCoreApplication&)>& started = {});
