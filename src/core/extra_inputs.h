// SPDX-License-Identifier: GPL-3.0-or-later
// The joystick's further axes, buttons and hat directions into MIDI, on the records of
// KorvaneGlobals::Extra. Axes map like AxisX (with KorvaneGlobals::Mapping), buttons and hat
// directions act like Btn1, hold codes included.
#pragma once

#include "translation.h"

#include <optional>
#include <span>

// Every further axis is clamped as the horizontal axis is.
inline constexpr AxisKind kExtraAxisKind = AxisKind::Horizontal;

// One further axis of a movement: the joystick's axis number, its position, 0 to 65535, and when
// the joystick layer read it (microseconds of a steady clock; only differences count, so the
// value may wrap). Only pads look at the time.
struct AxisPosition {
    uint16_t axis;
    uint16_t position;
    uint32_t time = 0;
};

// Maps and sends each moved axis in order; a pad (Pad.Enabled) strikes or lets go instead
// (padMove). shown[i] (when shown has that many entries) gets the value to show for moved[i]:
// for a pad the velocity of its strike or 0 when it let go; nothing when that axis is paused,
// unchanged, did nothing or has no record.
// With no output (nullptr) nothing at all happens. Allocates nothing.
void translateExtraAxes(KorvaneGlobals& g, ShortMessageOutput* out,
                        std::span<const AxisPosition> moved,
                        std::span<std::optional<int16_t>> shown = {});

// What the window shows after a further button or hat direction went down or up.
struct InputResult {
    const char* label = nullptr;       // "On"/"Off", when the input was handled
    std::optional<bool> xPausePressed; // a hold button moved xPause
    std::optional<bool> yPausePressed; // ... or yPause
    bool transposed = false;           // a transposing input moved g.Transpose.Shift
};

// A further button or hat direction pressed or released. With no output, for an axis and for an
// input without a record nothing happens. An input with a transposing ControllerID (transpose.h)
// moves the transposition on press and sends nothing.
InputResult translateInput(KorvaneGlobals& g, ShortMessageOutput* out, JoyInput input,
                           ButtonEdge edge);

// Copies every further input's definition from the tables by its ControllerID (sliders for axes,
// buttons for pads, buttons and hat directions); an index outside the filled entries gives an empty
// definition. The window does this whenever it copies the four (start switch, panic).
void selectExtraDefinitions(KorvaneGlobals& g);

// A pick for a further input: definition `index` of its kind (sliders for an axis, buttons for a
// pad, a button or a hat direction), or for a button or hat direction a transposing code
// (transpose.h), or none for any other index outside the table, as ControllerID and copied into
// its assignment at once. False for an input without a record.
bool assignExtraDefinition(KorvaneGlobals& g, JoyInput input, int index);

// Every further axis: A.Stop = Paused or not running, as the start switch sets AxisX.Stop.
void setExtraAxesRunning(KorvaneGlobals& g, bool running);
