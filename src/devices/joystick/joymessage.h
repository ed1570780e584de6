// SPDX-License-Identifier: GPL-3.0-or-later
// The joystick messages posted to the capturing receiver.
#pragma once

#include "core/extra_inputs.h"

#include <QEvent>

#include <cstdint>

constexpr uint32_t MM_JOY1MOVE = 0x3A0;
constexpr uint32_t MM_JOY1BUTTONDOWN = 0x3B5;
constexpr uint32_t MM_JOY1BUTTONUP = 0x3B7;
// The joystick's further inputs (beyond axes 0, 1 and buttons 0, 1), in messages of our own.
constexpr uint32_t MM_JOY1AXESMOVE = 0x3C0;  // Axes[0 .. AxisCount-1] moved
constexpr uint32_t MM_JOY1INPUTDOWN = 0x3C1; // Input (a button or a hat direction) went down
constexpr uint32_t MM_JOY1INPUTUP = 0x3C2;   // ... went up

// Further axes that move in the same turn share a message, this many at most.
constexpr int kAxesPerMessage = 8;

class JoyMessage : public QEvent {
public:
    JoyMessage(uint32_t msg, uint16_t wParam, uint32_t lParam)
        : QEvent(eventType()), Msg(msg), WParam(wParam), LParam(lParam) {}

    static QEvent::Type eventType();

    uint32_t Msg;
    uint16_t WParam; // change bits of the button messages
    uint32_t LParam; // move: low 16 bits horizontal, high 16 bits vertical, both unsigned
    int Result = -1; // the handler's answer; 0 when handled

    // MM_JOY1AXESMOVE: the moved axes by their joystick numbers, positions 0 to 65535.
    uint8_t AxisCount = 0;
    AxisPosition Axes[kAxesPerMessage]{};
    // MM_JOY1INPUTDOWN, MM_JOY1INPUTUP.
    JoyInput Input{};
};
