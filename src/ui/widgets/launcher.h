// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the joystick test and calibration program, without waiting for it.
#pragma once

class QWidget;

// A fixed program started without a shell (jstest-gtk where it is installed); the result
// is ignored. Returns false when no such program is installed.
bool startJoystickSetup(QWidget* parent);
