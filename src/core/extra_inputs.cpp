// SPDX-License-Identifier: GPL-3.0-or-later
#include "extra_inputs.h"

#include "design_inputs.h"
#include "pad.h"
#include "transpose.h"

// Turns movements and presses of the inputs kept in g.Extra into messages, and keeps the
// definitions they play up to date. Axes go through translateExtraAxes, as pads or as sliders;
// buttons and hats go through translateInput. Both work from the assignments that
// assignExtraDefinition and selectExtraDefinitions fill from the definition tables, while
// setExtraAxesRunning sets each axis's Stop flag.
void translateExtraAxes(KorvaneGlobals& g, ShortMessageOutput* out,
                        std::span<const AxisPosition> moved,
                        std::span<std::optional<int16_t>> shown) {
    if (out == nullptr) return;
    for (size_t i = 0; i < moved.size(); ++i) {
        // Starts empty for each movement, so an axis without a record, or a pad event other than a
        // strike or release, clears its place in shown.
        std::optional<int16_t> value;
        if (ExtraAxis* axis = g.Extra.axis(moved[i].axis)) {
            if (axis->Pad.Enabled) {
                const PadEvent e = padMove(g, *axis, moved[i].position, moved[i].time, *out);
                if (e == PadEvent::Strike) value = axis->PadNow.Velocity;
                if (e == PadEvent::Release) value = 0;
            } else {
                value = mapAxis(axis->A, axis->Last, moved[i].position, kExtraAxisKind, *out,
                                g.Mapping, axis->Zone);
            }
        }
        // A shorter shown only loses values for display; the movement has been translated already.
        if (i < shown.size()) shown[i] = value;
    }
}

InputResult translateInput(KorvaneGlobals& g, ShortMessageOutput* out, JoyInput input,
                           ButtonEdge edge) {
    InputResult result;
    if (out == nullptr || input.kind == JoyInputKind::Axis) return result;
    TAssignment* b = g.Extra.assignment(input);
    if (b == nullptr) return result;
    // Transpose codes are handled before the definition is used. Only the press changes the
    // transposition; the release just gives the label "Off".
    if (const std::optional<int> step = transposeStep(b->ControllerID)) {
        if (edge == ButtonEdge::Press) result.transposed = transposeBy(g, *step);
        result.label = edge == ButtonEdge::Press ? "On" : "Off";
        return result;
    }
    int8_t* held = g.Extra.heldShift(input);
    int8_t unkept = 0; // a record made without ensure(): its press is not remembered
    ButtonResult pauses;
    result.label = buttonAction(g, *b, *out, edge, pauses, held ? *held : unkept);
    result.xPausePressed = pauses.xPausePressed;
    result.yPausePressed = pauses.yPausePressed;
    return result;
}

void selectExtraDefinitions(KorvaneGlobals& g) {
    for (ExtraAxis& axis : g.Extra.Axes) {
        // ControllerID indexes the button table for a pad and the slider table otherwise, so this
        // choice must match the one in assignExtraDefinition.
        if (axis.Pad.Enabled)
            selectDefinition(g.Buttons, g.ButtonCount, axis.A.ControllerID, axis.A.Def);
        else
            selectDefinition(g.Sliders, g.SliderCount, axis.A.ControllerID, axis.A.Def);
    }
    for (TAssignment& b : g.Extra.Buttons)
        selectDefinition(g.Buttons, g.ButtonCount, b.ControllerID, b.Def);
    for (TAssignment& h : g.Extra.Hats)
        selectDefinition(g.Buttons, g.ButtonCount, h.ControllerID, h.Def);
}

bool assignExtraDefinition(KorvaneGlobals& g, JoyInput input, int index) {
    TAssignment* a = g.Extra.assignment(input);
    if (a == nullptr) return false;
    const ExtraAxis* axis = input.kind == JoyInputKind::Axis ? g.Extra.axis(input.number) : nullptr;
    // The range is tested before the cast, since an index such as 256 would otherwise wrap to 0
    // and could pass for another code. Axes never take a transpose code.
    if (axis == nullptr && index >= 0 && index <= 255 && isTransposeCode(uint8_t(index))) {
        a->ControllerID = static_cast<uint8_t>(index);
        a->Def = {};
        return true;
    }
    // A pad plays a button definition.
    const bool sliders = axis != nullptr && !axis->Pad.Enabled;
    const bool copied = sliders ? selectDefinition(g.Sliders, g.SliderCount, index, a->Def)
                                : selectDefinition(g.Buttons, g.ButtonCount, index, a->Def);
    // An index that copies nothing is stored as kNoDefinition and still returns true; false means
    // only that the input has no assignment.
    a->ControllerID = copied ? static_cast<uint8_t>(index) : kNoDefinition;
    return true;
}

void setExtraAxesRunning(KorvaneGlobals& g, bool running) {
    for (ExtraAxis& axis : g.Extra.Axes)
        axis.A.Stop = axisStopped(axis.Paused, running);
}
