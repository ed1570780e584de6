// SPDX-License-Identifier: GPL-3.0-or-later
// Joystick button presses and releases: send the template or hold an axis open.
#include "translation.h"

namespace {

// Turns button edges into MIDI or into a change of an axis's Stop flag. translateButtons() picks
// the buttons whose change bit is set, and buttonAction() looks at the first template byte: a hold
// code goes to holdAction(), anything else gets its value written in and is sent. Both buttons
// share one result.
constexpr uint8_t kHoldHorizontal = 255;
constexpr uint8_t kHoldVertical = 254;

} // namespace

bool isHoldTemplate(const TControllerDef& def) {
    return def.Msg[0] == kHoldHorizontal || def.Msg[0] == kHoldVertical;
}

void holdAction(KorvaneGlobals& g, const TControllerDef& def, ButtonEdge edge,
                ButtonResult& result) {
    const bool press = edge == ButtonEdge::Press;
    if (def.Msg[0] == kHoldHorizontal) {
        // Stop makes mapAxis() return early, so the axis sends while the button is down and falls
        // silent on release.
        g.AxisX.Stop = !press;
        result.xPausePressed = !press;
    } else if (def.Msg[0] == kHoldVertical) {
        g.AxisY.Stop = !press;
        result.yPausePressed = !press;
    }
}

const char* buttonAction(KorvaneGlobals& g, TAssignment& b, ShortMessageOutput& out,
                         ButtonEdge edge, ButtonResult& result, int8_t& heldShift) {
    const bool press = edge == ButtonEdge::Press;
    // The hold codes are looked for in the assignment's own template, which a value write
    // below may have changed.
    if (isHoldTemplate(b.Def)) {
        holdAction(g, b.Def, edge, result);
    } else {
        const int16_t value = press ? b.Def.Top : b.Def.Bottom;
        if (b.Def.LowPos < kMsgSize)
            b.Def.Msg[b.Def.LowPos] = static_cast<uint8_t>(static_cast<uint16_t>(value) & 0xFF);
        // The shift is stored on the press and used again on the release, so a note that began
        // with shift 2 also ends with 2 if the setting changed in between.
        if (press) heldShift = g.Transpose.Shift;
        SendTemplate(b, out, heldShift);
    }
    return press ? "On" : "Off";
}

ButtonResult translateButtons(KorvaneGlobals& g, ShortMessageOutput* out, uint16_t wParam,
                              ButtonEdge edge) {
    ButtonResult result;
    if (out == nullptr) return result;
    if (wParam & JOY_BUTTON1CHG)
        result.label1 = buttonAction(g, g.Btn1, *out, edge, result, g.Transpose.Held[0]);
    if (wParam & JOY_BUTTON2CHG)
        result.label2 = buttonAction(g, g.Btn2, *out, edge, result, g.Transpose.Held[1]);
    return result;
}
