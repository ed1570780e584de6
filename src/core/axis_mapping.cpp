// SPDX-License-Identifier: GPL-3.0-or-later
// The movement event: stick position to controller value, per axis.
#include "translation.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Keeps the low 16 bits of a result, as a signed 16-bit value. Everything is computed in int
// (no overflow there) and cut back to 16 bits after each operation, which gives the wrap-around
// of 16-bit arithmetic.
int16_t w16(int value) {
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

// The classic clamp, with signed comparisons in the horizontal or the vertical form.
int16_t classicClamp(int16_t v, int16_t max, AxisKind kind) {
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

} // namespace

int16_t classicAxisValue(const TAssignment& a, uint16_t position, AxisKind kind) {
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
    return classicClamp(v, max, kind);
}

namespace {

struct FineRange {
    int lo; // the value at the stick's low end (before reverse)
    int hi; // the value at its high end; below lo for a definition with Top below Bottom
};

// Bottom to Top, kept inside what the controller can carry: 7 or 14 bits.
FineRange fineRange(const TControllerDef& def) {
    const int limit = def.HighPos == 0 ? 127 : 16383;
    return {std::clamp<int>(def.Bottom, 0, limit), std::clamp<int>(def.Top, 0, limit)};
}

} // namespace

// With x the position from 0 to 1 and span the width of the range:
//   v = (|5 - c| / 5 + s / 10) x (x - 1/2) x span + c / 10 x span, rounded, clamped to 0..span,
// the real-number form of the classic scale and shift, taken from the range instead of 2 x Half.
// At centre 5 and range 10 this is x x span: every value of the range, each over an equal share
// of the stick's travel. Computed exactly in 64 bits, so it rises with the position everywhere.
int16_t fineAxisValue(const TAssignment& a, uint16_t position) {
    const FineRange r = fineRange(a.Def);
    const int64_t span = r.hi >= r.lo ? r.hi - r.lo : r.lo - r.hi;
    const uint16_t p = a.Reverse ? static_cast<uint16_t>(~position) : position;

    const int64_t c = a.Center;
    const int64_t gainTenths = 2 * (c > 5 ? c - 5 : 5 - c) + a.Sens;
    constexpr int64_t full = 65535;
    constexpr int64_t denominator = 20 * full;
    const int64_t n = gainTenths * (2 * int64_t{p} - full) * span + 2 * c * span * full;
    int64_t v = n < 0 ? 0 : (n + denominator / 2) / denominator;
    if (v > span) v = span;
    return static_cast<int16_t>(r.hi >= r.lo ? r.lo + v : r.lo - v);
}

int16_t fineAxisCentre(const TControllerDef& def) {
    const FineRange r = fineRange(def);
    return static_cast<int16_t>((r.lo + r.hi) / 2);
}

int16_t axisCentreValue(const TAssignment& a, AxisKind kind, AxisMapping mapping) {
    const int c = a.Center;
    if (mapping == AxisMapping::Classic) {
        // Top - Bottom rather than 2 x Half, whose division dropped the range's last unit.
        const int span = w16(a.Def.Top - a.Def.Bottom);
        const int n = c * span;
        const int v = n >= 0 ? (n + 5) / 10 : n / 10;
        return classicClamp(static_cast<int16_t>(std::clamp(v, -32768, 32767)), w16(2 * a.Def.Half),
                            kind);
    }
    const FineRange r = fineRange(a.Def);
    const int span = r.hi >= r.lo ? r.hi - r.lo : r.lo - r.hi;
    // The fine formula at x = 1/2: the gain term is 0, the shift c / 10 x span.
    const int v = std::min((c * span + 5) / 10, span);
    return static_cast<int16_t>(r.hi >= r.lo ? r.lo + v : r.lo - v);
}

int16_t axisValue(const TAssignment& a, uint16_t position, AxisKind kind, AxisMapping mapping,
                  AxisDeadZone zone) {
    const auto mapped = [&](uint16_t p) {
        return mapping == AxisMapping::Classic ? classicAxisValue(a, p, kind) : fineAxisValue(a, p);
    };
    if (zone.Percent == 0) return mapped(position);
    const std::optional<uint16_t> beyond = beyondDeadZone(zone, position);
    if (zone.Trigger) return mapped(beyond.value_or(0));
    const int16_t centre = axisCentreValue(a, kind, mapping);
    if (!beyond) return centre;
    // The classic middle step straddles the middle (8190 either side of it, the centre value
    // 8192 inside it): a value beyond the edge keeps to its own side, so the axis never turns
    // back on its way through the zone, and steps no more than the mapping's own step.
    const int16_t v = mapped(*beyond);
    const int16_t end = mapped(*beyond >= 32768 ? 65535 : 0);
    return end >= centre ? std::max(v, centre) : std::min(v, centre);
}

std::optional<int16_t> mapAxis(TAssignment& a, int16_t& last, uint16_t position, AxisKind kind,
                               ShortMessageOutput& out, AxisMapping mapping, AxisDeadZone zone) {
    if (a.Stop) return std::nullopt;

    const bool classic = mapping == AxisMapping::Classic;
    const int16_t v = axisValue(a, position, kind, mapping, zone);
    if (v == last) return std::nullopt;
    last = v;

    TControllerDef& def = a.Def;
    const auto bits = static_cast<uint16_t>(v);
    // A value position outside the template is simply not written.
    if (def.LowPos < kMsgSize) def.Msg[def.LowPos] = static_cast<uint8_t>(bits & 0x7F);
    if (def.HighPos != 0 && def.HighPos < kMsgSize)
        def.Msg[def.HighPos] = static_cast<uint8_t>((bits >> 7) & 0x7F);

    SendTemplate(a, out);
    return w16(v - (classic ? def.Half : fineAxisCentre(def)));
}

MoveResult translateMove(KorvaneGlobals& g, ShortMessageOutput* out, uint32_t lParam) {
    MoveResult result;
    if (out == nullptr) return result;
    result.x = mapAxis(g.AxisX, g.LastX, static_cast<uint16_t>(lParam & 0xFFFF),
                       AxisKind::Horizontal, *out, g.Mapping, g.ZoneX);
    result.y = mapAxis(g.AxisY, g.LastY, static_cast<uint16_t>(lParam >> 16), AxisKind::Vertical,
                       *out, g.Mapping, g.ZoneY);
    return result;
}
