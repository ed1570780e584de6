// SPDX-License-Identifier: GPL-3.0-or-later
// Naming the inputs of a joystick beyond the two axes and two buttons of the main window.
#pragma once

#include <cstdint>

// Axes 0 and 1 are AxisX and AxisY, buttons 0 and 1 are Btn1 and Btn2; every other axis, button
// and hat direction is a further input of its own.
constexpr int kFirstExtraAxis = 2;
constexpr int kFirstExtraButton = 2;

enum class JoyInputKind : uint8_t { Axis, Button, Hat };

enum class HatDirection : uint8_t { Up = 0, Right = 1, Down = 2, Left = 3 };

// One input by the joystick's own numbering from 0: the axis or button number, or for a hat
// direction 4 x hat + direction.
struct JoyInput {
    JoyInputKind kind = JoyInputKind::Axis;
    uint16_t number = 0;

    bool operator==(const JoyInput&) const = default;
};

constexpr JoyInput axisInput(int axis) {
    return {JoyInputKind::Axis, static_cast<uint16_t>(axis)};
}
constexpr JoyInput buttonInput(int button) {
    return {JoyInputKind::Button, static_cast<uint16_t>(button)};
}
constexpr JoyInput hatInput(int hat, HatDirection direction) {
    return {JoyInputKind::Hat, static_cast<uint16_t>(4 * hat + static_cast<int>(direction))};
}
constexpr int hatOf(JoyInput input) {
    return input.number / 4;
}
constexpr HatDirection directionOf(JoyInput input) {
    return static_cast<HatDirection>(input.number % 4);
}

// Whether the input is one of the main window's four (axes 0, 1 and buttons 0, 1).
constexpr bool isDesignInput(JoyInput input) {
    return (input.kind == JoyInputKind::Axis && input.number < kFirstExtraAxis) ||
           (input.kind == JoyInputKind::Button && input.number < kFirstExtraButton);
}

// A hat's directions in SDL's bit order: up 1, right 2, down 4, left 8.
constexpr uint8_t hatBit(HatDirection direction) {
    return static_cast<uint8_t>(1u << static_cast<unsigned>(direction));
}
