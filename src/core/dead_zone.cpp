// SPDX-License-Identifier: GPL-3.0-or-later
// Where a dead zone lies on the travel, and how the travel beyond it is stretched so that the
// mapping goes on from the zone's edge as it would from the rest position.
#include "translation.h"

#include <algorithm>

namespace {

constexpr int kFull = 65535;
constexpr int kUpperMiddle = 32768; // the two positions either side of the travel's middle
constexpr int kLowerMiddle = 32767;

// The zone's width in positions from the rest: a percentage of the way from rest to an end,
// 32768 positions for a stick (its middle to either end), the whole travel for a trigger.
int width(AxisDeadZone zone) {
    const int percent = std::min<int>(zone.Percent, kMaxDeadZone);
    return percent * (zone.Trigger ? kFull + 1 : kUpperMiddle) / 100;
}

// k positions past the edge, out of `room` positions left past it, onto `reach` positions.
int stretch(int k, int room, int reach) {
    return static_cast<int>((2 * int64_t{k} * reach + room) / (2 * int64_t{room}));
}

} // namespace

std::optional<PositionSpan> deadZoneSpan(AxisDeadZone zone) {
    const int w = width(zone);
    if (w == 0) return std::nullopt;
    if (zone.Trigger) return PositionSpan{0, static_cast<uint16_t>(w - 1)};
    return PositionSpan{static_cast<uint16_t>(kUpperMiddle - w),
                        static_cast<uint16_t>(kLowerMiddle + w)};
}

std::optional<uint16_t> beyondDeadZone(AxisDeadZone zone, uint16_t position) {
    const int w = width(zone);
    const int p = position;
    if (zone.Trigger) {
        if (p < w) return std::nullopt;
        return static_cast<uint16_t>(stretch(p - w, kFull - w, kFull));
    }
    // Each half of the travel on its own, the lower one as the mirror of the upper, so that a
    // reversed axis sees the same zone.
    const int room = kLowerMiddle - w;
    if (p >= kUpperMiddle + w)
        return static_cast<uint16_t>(kUpperMiddle +
                                     stretch(p - kUpperMiddle - w, room, kLowerMiddle));
    if (p <= kLowerMiddle - w)
        return static_cast<uint16_t>(kLowerMiddle -
                                     stretch(kLowerMiddle - w - p, room, kLowerMiddle));
    return std::nullopt;
}
