// SPDX-License-Identifier: GPL-3.0-or-later
#include "virtual_gamepad.h"

#include <cstdio>

#include "devices/joystick/joystick_thread.h"

// Drives an SDL virtual joystick by passing lambdas to joystick::call. The constructor attaches
// the device and keeps its handle together with the service's generation; the setters all go
// through change(), and play() turns script lines into setter calls. The handle counts only while
// its generation is the current one, so it is not used after the service restarts. A failed attach
// leaves joystick_ null, which attached() reports as false.
VirtualGamepad::VirtualGamepad(const GamepadShape& shape) {
    joystick::call([&](JoystickEngine&) {
        generation_ = joystick::generation();
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = shape.controller ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = static_cast<Uint16>(shape.axes);
        desc.nbuttons = static_cast<Uint16>(shape.buttons);
        desc.nhats = static_cast<Uint16>(shape.hats);
        desc.vendor_id = shape.vendor;
        desc.product_id = shape.product;
        desc.name = shape.name;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index < 0) return;
        joystick_ = SDL_JoystickOpen(index);
        if (!joystick_) {
            SDL_JoystickDetachVirtual(index);
            return;
        }
        for (int a = 0; a < shape.axes; ++a)
            SDL_JoystickSetVirtualAxis(joystick_, a, 0);
    });
}

VirtualGamepad::~VirtualGamepad() {
    detach();
}

bool VirtualGamepad::attached() const {
    return joystick_ && generation_ == joystick::generation();
}

bool VirtualGamepad::detach() {
    if (!attached()) return true;
    bool ok = false;
    joystick::call([&](JoystickEngine&) {
        // SDL detaches by device index, and indexes shift as devices come and go, so the lasting
        // instance id is used to find the present index.
        const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                ok = SDL_JoystickDetachVirtual(i) == 0;
                break;
            }
        }
        // The handle is given up even when the detach failed, so a second detach() finds nothing
        // attached and returns true.
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
    });
    return ok;
}

bool VirtualGamepad::change(const std::function<bool(SDL_Joystick*)>& set, bool process) {
    if (!attached()) return false;
    bool ok = false;
    const bool called = joystick::call([&](JoystickEngine&) { ok = set(joystick_); }, process);
    return called && ok;
}

bool VirtualGamepad::setAxis(int axis, int16_t value) {
    return change([&](SDL_Joystick* j) { return SDL_JoystickSetVirtualAxis(j, axis, value) == 0; });
}

bool VirtualGamepad::setButton(int button, bool pressed) {
    return change(
        [&](SDL_Joystick* j) { return SDL_JoystickSetVirtualButton(j, button, pressed) == 0; });
}

bool VirtualGamepad::setHat(int hat, uint8_t value) {
    return change([&](SDL_Joystick* j) { return SDL_JoystickSetVirtualHat(j, hat, value) == 0; });
}

bool VirtualGamepad::play(const std::string& line) {
    int n = 0, v = 0;
    // Both numbers must be read: "axis 2" converts only one, matches neither the button nor the
    // hat pattern, and ends in false.
    if (std::sscanf(line.c_str(), "axis %d %d", &n, &v) == 2)
        return setAxis(n, static_cast<int16_t>(v));
    if (std::sscanf(line.c_str(), "button %d %d", &n, &v) == 2) return setButton(n, v != 0);
    // The hat value is SDL's bit mask: "hat 0 3" is up (1) together with right (2).
    if (std::sscanf(line.c_str(), "hat %d %d", &n, &v) == 2)
        return setHat(n, static_cast<uint8_t>(v));
    return false;
}
