// SPDX-License-Identifier: GPL-3.0-or-later
// Control and diagnostics of the joystick service behind joySetCapture & co (mmsystem.h).
#pragma once

#include "joystick_inputs.h"

#include <cstdint>
#include <string>
#include <vector>

// Ends the joystick service: releases capture, shuts SDL down and joins its thread. Call it once
// at program end, after the capturing window has released capture and before QCoreApplication is
// destroyed. A static object also does this at exit if it was not called. Idempotent.
void joystickServicesShutdown();

struct JoystickServiceState {
    bool sdlAvailable = false;   // SDL's joystick subsystem is initialised
    bool captured = false;       // a receiver holds the capture
    bool joystickOpen = false;   // a joystick is open for the capture
    bool wakesOnDevice = false;  // woken by the joystick's device node, not a pump interval
    uint32_t pumpIntervalUs = 0; // the pump interval used for a joystick without a device node
    uint64_t wakeups = 0;        // turns of the joystick thread's loop since it started
    uint64_t messagesPosted = 0; // joystick messages posted to receivers since it started
    std::string joystickName;    // SDL's name of the open joystick; empty when none is open
};

// The joystick that capture takes: the one whose SDL name or GUID (SDL_JoystickGetGUIDString's
// 32 hex digits) is `nameOrGuid`, compared without regard to case; the first joystick when none
// matches or `nameOrGuid` is empty. Taken at the next capture and when a joystick is plugged in.
void joySetPreferred(const std::string& nameOrGuid);

// The axes (by joystick axis number) whose every change is posted at once instead of at most one
// message per capture period: velocity pads, whose strike must not wait for the period. Kept
// for every later capture; empty: none.
void joySetImmediateAxes(std::vector<int> axes);

// Starts the service if needed (it must answer); taken on the joystick thread.
JoystickServiceState joystickServiceState();

// Where every axis of the joystick in use (the captured one, else the one capture would take)
// stands now, 0 to 65535 by axis number; empty when there is none. Taken on the joystick thread.
std::vector<uint16_t> joystickAxisPositions();

// The joystick in use (the captured one, else the first one) with every input and its name;
// `present` false when there is none or the service is not available. Taken on the joystick
// thread.
JoystickInputs joystickInputs();
