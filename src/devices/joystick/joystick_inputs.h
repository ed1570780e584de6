// SPDX-License-Identifier: GPL-3.0-or-later
// What the joystick in use offers: every axis, button and hat direction, with a name for people.
#pragma once

#include "core/joy_input.h"

#include <string>
#include <vector>

struct JoystickInputInfo {
    JoyInput input;
    std::string name; // "Right stick X", "A", "D-pad up" from SDL's game controller mapping;
                      // otherwise "Axis 3", "Button 5", "Hat 1 up" (counted from 1)
    // An axis SDL's game controller mapping binds as a trigger: it rests at one end, position 0
    // (SDL's mappings read a trigger from the axis's lowest value up), not at the centre.
    bool trigger = false;
};

struct JoystickInputs {
    bool present = false;        // a joystick is there
    std::string device;          // its name as SDL gives it
    bool gameController = false; // SDL knows it as a game controller
    int axes = 0, buttons = 0, hats = 0;
    // Axes in order, then buttons, then each hat's up, right, down, left; the four inputs of
    // the main window (axes 0, 1 and buttons 0, 1) included, see isDesignInput().
    std::vector<JoystickInputInfo> inputs;
};

// The name of an input that no game controller mapping names.
std::string genericInputName(JoyInput input);
