// SPDX-License-Identifier: GPL-3.0-or-later
// An SDL virtual gamepad of any shape (axes, buttons, hats; plain joystick or one SDL maps as a
// game controller), driven on the joystick thread like VirtualJoystick. Each call returns when
// SDL has taken the change and the capture layer has processed it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>

struct GamepadShape {
    int axes = 6;
    int buttons = 15;
    int hats = 1;
    bool controller = false; // SDL's own mapping for a virtual game controller
    uint16_t vendor = 0, product = 0;
    const char* name = "Test pad";
};

class VirtualGamepad {
public:
    explicit VirtualGamepad(const GamepadShape& shape = {});
    ~VirtualGamepad(); // detaches
    VirtualGamepad(const VirtualGamepad&) = delete;
    VirtualGamepad& operator=(const VirtualGamepad&) = delete;

    bool attached() const;
    bool detach();

    // Runs `set` with the gamepad's handle on the joystick thread: all it changes comes in one
    // SDL update. With `process` false the change is left for the capture layer's own pump.
    bool change(const std::function<bool(SDL_Joystick*)>& set, bool process = true);
    bool setAxis(int axis, int16_t value);
    bool setButton(int button, bool pressed);
    bool setHat(int hat, uint8_t value); // SDL_HAT_UP, SDL_HAT_RIGHTUP, ...

    // One line of a test's gamepad script: "axis N V" (V in SDL's units), "button N 0|1" or
    // "hat N V". False for any other line, or when the gamepad refused the change.
    bool play(const std::string& line);

private:
    SDL_Joystick* joystick_ = nullptr;
    uint64_t generation_ = 0;
};
