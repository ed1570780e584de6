// SPDX-License-Identifier: GPL-3.0-or-later
// The Tag numbers of the main window's controls, by which the shared handlers tell them apart.
// For the four inputs' controls the hundreds name the input (1 horizontal, 2 vertical, 3 button
// 1, 4 button 2) and the units the role.
#pragma once

#include "core/design_inputs.h"

namespace tags {

enum Role {
    Channel = 1, // the channel group
    Center = 2,
    Range = 3,
    List = 4, // the definition list
    Reverse = 5,
    Pause = 6,
};

constexpr int of(DesignInput input, Role role) {
    return (static_cast<int>(input) + 1) * 100 + role;
}

constexpr int kGroup = 100; // the four group boxes
constexpr int kStart = 10;
constexpr int kJoySetup = 10;
constexpr int kOutPuts = 11;
constexpr int kPanic = 11;
constexpr int kResolution = 12;
constexpr int kPeriod = 13;

} // namespace tags
