// SPDX-License-Identifier: GPL-3.0-or-later
#include "virtual_joystick.h"

#include "devices/joystick/joystick_thread.h"

#include <SDL.h>

namespace {

// Keeps one SDL virtual joystick, whose handle is stored as void* and cast back by this helper.
// attach() and detach() do their SDL work through joystick::call, and the four setters share
// change(), where an index of -1 leaves that input alone. The handle is valid only with the
// generation it was opened under: attached() compares the two before a call, and current()
// compares again inside it.
SDL_Joystick* stick(void* p) {
    return static_cast<SDL_Joystick*>(p);
}

} // namespace

VirtualJoystick::VirtualJoystick(int axes, int buttons) : axes_(axes), buttons_(buttons) {
    attach();
}

VirtualJoystick::~VirtualJoystick() {
    detach();
}

bool VirtualJoystick::attached() const {
    return joystick_ && generation_ == joystick::generation();
}

void* VirtualJoystick::current() {
    // A handle from an earlier generation is dropped without SDL_JoystickClose, since the service
    // that opened it has gone.
    if (joystick_ && generation_ != joystick::generation()) joystick_ = nullptr;
    return joystick_;
}

bool VirtualJoystick::attach() {
    if (attached()) return true;
    joystick::call([this](JoystickEngine&) {
        // A handle of an older generation may still be stored; clearing it first makes both early
        // returns below leave null.
        joystick_ = nullptr;
        generation_ = joystick::generation();
        const int index =
            SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes_, buttons_, 0);
        if (index < 0) return;
        joystick_ = SDL_JoystickOpen(index);
        if (!joystick_) {
            SDL_JoystickDetachVirtual(index);
            return;
        }
        // Our handle holds the joystick; its axes start centred at 0.
        for (int a = 0; a < axes_; ++a)
            SDL_JoystickSetVirtualAxis(stick(joystick_), a, 0);
    });
    return joystick_ != nullptr;
}

bool VirtualJoystick::detach() {
    if (!attached()) return true;
    bool ok = false;
    joystick::call([&](JoystickEngine&) {
        if (!current()) return;
        // Detaching needs the present device index, which may differ from the one got at attach,
        // so it is searched for by instance id.
        const SDL_JoystickID id = SDL_JoystickInstanceID(stick(joystick_));
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                ok = SDL_JoystickDetachVirtual(i) == 0;
                break;
            }
        }
        SDL_JoystickClose(stick(joystick_));
        joystick_ = nullptr;
    });
    return ok;
}

bool VirtualJoystick::setAxis(int axis, int16_t value) {
    return change(axis, value, -1, 0, -1, false, -1, false);
}

bool VirtualJoystick::setAxes(int16_t x, int16_t y) {
    return change(0, x, 1, y, -1, false, -1, false);
}

bool VirtualJoystick::setButton(int button, bool pressed) {
    return change(-1, 0, -1, 0, button, pressed, -1, false);
}

bool VirtualJoystick::setButtons(bool first, bool second) {
    return change(-1, 0, -1, 0, 0, first, 1, second);
}

bool VirtualJoystick::change(int axis0, int16_t v0, int axis1, int16_t v1, int button0, bool b0,
                             int button1, bool b1) {
    if (!attached()) return false;
    bool ok = false;
    const bool called = joystick::call(
        [&](JoystickEngine&) {
            SDL_Joystick* j = stick(current());
            if (!j) return;
            ok = true;
            // The SDL call stands before `&& ok`, so a refused change does not skip the later
            // ones: if axis0 fails and axis1 succeeds, both were tried and ok is false.
            if (axis0 >= 0) ok = SDL_JoystickSetVirtualAxis(j, axis0, v0) == 0 && ok;
            if (axis1 >= 0) ok = SDL_JoystickSetVirtualAxis(j, axis1, v1) == 0 && ok;
            if (button0 >= 0) ok = SDL_JoystickSetVirtualButton(j, button0, b0) == 0 && ok;
            if (button1 >= 0) ok = SDL_JoystickSetVirtualButton(j, button1, b1) == 0 && ok;
        },
        !leaveToPump_);
    return called && ok;
}
