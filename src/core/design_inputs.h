// SPDX-License-Identifier: GPL-3.0-or-later
// The four inputs of the main window as rows of one table: the horizontal and vertical axes and
// buttons 1 and 2, each with its assignment and the kind of definition it takes.
#pragma once

#include "records.h"

#include <array>

enum class DesignInput : uint8_t { Horizontal, Vertical, Button1, Button2 };

inline constexpr std::array<DesignInput, 4> kDesignInputs{
    DesignInput::Horizontal, DesignInput::Vertical, DesignInput::Button1, DesignInput::Button2};

// The axes take slider definitions, the buttons button definitions.
constexpr bool isAxis(DesignInput input) {
    return input == DesignInput::Horizontal || input == DesignInput::Vertical;
}

// The joystick's own number of a design input: axes 0 and 1, buttons 0 and 1.
constexpr JoyInput designJoyInput(DesignInput input) {
    switch (input) {
    case DesignInput::Horizontal:
        return axisInput(0);
    case DesignInput::Vertical:
        return axisInput(1);
    case DesignInput::Button1:
        return buttonInput(0);
    case DesignInput::Button2:
        break;
    }
    return buttonInput(1);
}

inline TAssignment& assignmentOf(KorvaneGlobals& g, DesignInput input) {
    switch (input) {
    case DesignInput::Horizontal:
        return g.AxisX;
    case DesignInput::Vertical:
        return g.AxisY;
    case DesignInput::Button1:
        return g.Btn1;
    case DesignInput::Button2:
        break;
    }
    return g.Btn2;
}

inline const TAssignment& assignmentOf(const KorvaneGlobals& g, DesignInput input) {
    return assignmentOf(const_cast<KorvaneGlobals&>(g), input);
}

// Copies the definition at `index` of the input's table (sliders for an axis) into its
// assignment; an index outside the filled entries leaves it empty.
inline void selectDesignDefinition(KorvaneGlobals& g, DesignInput input, int index) {
    if (isAxis(input))
        selectDefinition(g.Sliders, g.SliderCount, index, assignmentOf(g, input).Def);
    else
        selectDefinition(g.Buttons, g.ButtonCount, index, assignmentOf(g, input).Def);
}

// An axis sends nothing while it is paused or capture is not running: the one rule for its
// Stop flag.
constexpr bool axisStopped(bool paused, bool running) {
    return paused || !running;
}
