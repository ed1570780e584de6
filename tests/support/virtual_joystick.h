// SPDX-License-Identifier: GPL-3.0-or-later
// An SDL virtual joystick for tests and benchmarks, driven through the joystick thread (the only
// thread that calls SDL). It is what the capture layer sees as a real joystick with no device node.
//
//   VirtualJoystick stick;          // attached at once: 2 axes, 2 buttons, stick centred
//   joySetCapture(&receiver, 0, 50, true);
//   stick.setAxes(-32768, 32767);   // SDL units; the move message carries 0 and 65535
//   stick.setButton(0, true);       // MM_JOY1BUTTONDOWN with 0x0100
//   stick.detach();                 // unplugged; a held button gets its button-up message
//
// Each call returns when SDL has taken the change and, while captured, the capture layer has
// processed it: what it posts for the change is in the receiver's queue by then (handled on the
// receiver's thread, e.g. by QCoreApplication::sendPostedEvents()). Call from any thread but the
// joystick thread. Every call returns false when SDL or the joystick refused it.
#pragma once

#include <cstdint>

class VirtualJoystick {
public:
    explicit VirtualJoystick(int axes = 2, int buttons = 2);
    ~VirtualJoystick(); // detaches
    VirtualJoystick(const VirtualJoystick&) = delete;
    VirtualJoystick& operator=(const VirtualJoystick&) = delete;

    // Whether this stick is attached; a shutdown of the joystick service detaches it.
    bool attached() const;
    bool attach(); // plugged in (again), centred, buttons up
    bool detach(); // unplugged

    // Axis values in SDL units, -32768 to 32767. setAxes changes both in one SDL update.
    bool setAxis(int axis, int16_t value);
    bool setAxes(int16_t x, int16_t y);
    // setButtons changes both buttons in one SDL update.
    bool setButton(int button, bool pressed);
    bool setButtons(bool first, bool second);

    // Off by default. When on, changes are left for the capture layer's own pump (the pump
    // interval of a joystick without a device node) instead of being processed at once.
    void setLeaveToPump(bool leave) { leaveToPump_ = leave; }

    // SDL's axis value for a position of the move message (0 to 65535).
    static int16_t toSdl(uint16_t position) { return static_cast<int16_t>(position - 32768); }

private:
    // On the joystick thread: our handle, or null when the service restarted since attach().
    void* current();
    bool change(int axis0, int16_t v0, int axis1, int16_t v1, int button0, bool b0, int button1,
                bool b1);

    const int axes_;
    const int buttons_;
    void* joystick_ = nullptr; // SDL_Joystick*, opened on the joystick thread
    uint64_t generation_ = 0;  // of the joystick service that opened it
    bool leaveToPump_ = false;
};
