// SPDX-License-Identifier: GPL-3.0-or-later
#include "extra_inputs.h"

#include "design_inputs.h"

void translateExtraAxes(KorvaneGlobals& g, ShortMessageOutput* out,
                        std::span<const AxisPosition> moved,
                        std::span<std::optional<int16_t>> shown) {
    if (out == nullptr) return;
    for (size_t i = 0; i < moved.size(); ++i) {
        std::optional<int16_t> value;
        if (ExtraAxis* axis = g.Extra.axis(moved[i].axis)) {
            value = mapAxis(axis->A, axis->Last, moved[i].position, AxisKind::Horizontal, *out,
                            g.Mapping, axis->Zone);
        }
        if (i < shown.size()) shown[i] = value;
    }
}

InputResult translateInput(KorvaneGlobals& g, ShortMessageOutput* out, JoyInput input,
                           ButtonEdge edge) {
    InputResult result;
    if (out == nullptr || input.kind == JoyInputKind::Axis) return result;
    TAssignment* b = g.Extra.assignment(input);
    if (b == nullptr) return result;
    ButtonResult pauses;
    result.label = buttonAction(g, *b, *out, edge, pauses);
    result.xPausePressed = pauses.xPausePressed;
    result.yPausePressed = pauses.yPausePressed;
    return result;
}

void selectExtraDefinitions(KorvaneGlobals& g) {
    for (ExtraAxis& axis : g.Extra.Axes)
        selectDefinition(g.Sliders, g.SliderCount, axis.A.ControllerID, axis.A.Def);
    for (TAssignment& b : g.Extra.Buttons)
        selectDefinition(g.Buttons, g.ButtonCount, b.ControllerID, b.Def);
    for (TAssignment& h : g.Extra.Hats)
        selectDefinition(g.Buttons, g.ButtonCount, h.ControllerID, h.Def);
}

bool assignExtraDefinition(KorvaneGlobals& g, JoyInput input, int index) {
    TAssignment* a = g.Extra.assignment(input);
    if (a == nullptr) return false;
    const bool axis = input.kind == JoyInputKind::Axis;
    const bool copied = axis ? selectDefinition(g.Sliders, g.SliderCount, index, a->Def)
                             : selectDefinition(g.Buttons, g.ButtonCount, index, a->Def);
    a->ControllerID = copied ? static_cast<uint8_t>(index) : kNoDefinition;
    return true;
}

void setExtraAxesRunning(KorvaneGlobals& g, bool running) {
    for (ExtraAxis& axis : g.Extra.Axes)
        axis.A.Stop = axisStopped(axis.Paused, running);
}
