// The movement event: stick position to controller value, per axis.
#include "translation.h"

#include <cstdlib>

namespace {

// Keeps the low 16 bits of a result, as a signed 16-bit value. Everything is computed in int
// (no overflow there) and cut back to 16 bits after each operation, which gives the wrap-around
// of 16-bit arithmetic.
int16_t w16(int value) {
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

} // namespace

int16_t axisValue(const TAssignment& a, uint16_t position, AxisKind kind) {
    const int16_t h = a.Def.Half;
    const int16_t max = w16(2 * h);

    uint16_t p = position;
    if (a.Reverse) p = static_cast<uint16_t>(~p);
    p = static_cast<uint16_t>(p >> 2);
    if (a.Def.HighPos == 0) p = static_cast<uint16_t>(p / 128);

    int16_t v = w16(p - h);

    const int c = a.Center;
    const int s = a.Sens;
    const int16_t gain = w16(std::abs(5 - c));
    v = w16(w16(gain * (v / 5)) + w16(s * (v / 10)));
    v = w16(v + w16(c * (max / 10)));

    if (kind == AxisKind::Horizontal) {
        if (v < 0) v = 0;
        if (v > max) v = max;
    } else {
        if (v < 0)
            v = 0;
        else if (v > max)
            v = max;
    }
    return v;
}

std::optional<int16_t> mapAxis(TAssignment& a, int16_t& last, uint16_t position, AxisKind kind,
                               ShortMessageOutput& out) {
    if (a.Stop) return std::nullopt;

    const int16_t v = axisValue(a, position, kind);
    if (v == last) return std::nullopt;
    last = v;

    TControllerDef& def = a.Def;
    const auto bits = static_cast<uint16_t>(v);
    // A value position outside the template is simply not written.
    if (def.LowPos < kMsgSize) def.Msg[def.LowPos] = static_cast<uint8_t>(bits & 0x7F);
    if (def.HighPos != 0 && def.HighPos < kMsgSize)
        def.Msg[def.HighPos] = static_cast<uint8_t>((bits >> 7) & 0x7F);

    SendTemplate(a, out);
    return w16(v - def.Half);
}

MoveResult translateMove(KorvaneGlobals& g, ShortMessageOutput* out, uint32_t lParam) {
    MoveResult result;
    if (out == nullptr) return result;
    result.x = mapAxis(g.AxisX, g.LastX, static_cast<uint16_t>(lParam & 0xFFFF),
                       AxisKind::Horizontal, *out);
    result.y =
        mapAxis(g.AxisY, g.LastY, static_cast<uint16_t>(lParam >> 16), AxisKind::Vertical, *out);
    return result;
}
