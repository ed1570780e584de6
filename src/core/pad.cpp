// SPDX-License-Identifier: GPL-3.0-or-later
#include "pad.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kFullTravel = 65535;

uint16_t percentOfTravel(int percent) {
    return static_cast<uint16_t>(kFullTravel * static_cast<uint32_t>(percent) / 100);
}

void sendRelease(ExtraAxis& axis, ShortMessageOutput& out) {
    TControllerDef& def = axis.A.Def;
    axis.PadNow.Down = false;
    if (isHoldTemplate(def)) return;
    if (def.LowPos < kMsgSize)
        def.Msg[def.LowPos] = static_cast<uint8_t>(static_cast<uint16_t>(def.Bottom) & 0xFF);
    SendTemplate(axis.A, out, axis.PadNow.Shift);
}

} // namespace

uint8_t padVelocity(PadCurve curve, uint32_t pullUs) {
    if (pullUs <= kPadFastestUs) return 127;
    if (pullUs >= kPadSlowestUs) return 1;
    const double x = std::log(double(kPadSlowestUs) / pullUs) /
                     std::log(double(kPadSlowestUs) / kPadFastestUs); // 0 slow .. 1 fast
    const double shaped = curve == PadCurve::Soft   ? std::sqrt(x)
                          : curve == PadCurve::Hard ? x * x
                                                    : x;
    return static_cast<uint8_t>(std::clamp<long>(1 + std::lround(126 * shaped), 1, 127));
}

uint32_t padPullTime(uint16_t startTravel, uint32_t startTime, uint16_t travel, uint32_t time) {
    if (travel <= startTravel) return 0;
    const uint64_t elapsed = static_cast<uint32_t>(time - startTime); // wraps as the clock does
    const uint64_t t = elapsed * kFullTravel / static_cast<uint64_t>(travel - startTravel);
    return static_cast<uint32_t>(std::min<uint64_t>(t, UINT32_MAX));
}

uint16_t padTravel(const TAssignment& a, uint16_t position) {
    return a.Reverse ? static_cast<uint16_t>(kFullTravel - position) : position;
}

uint16_t padStrikeTravel(const PadSettings& pad) {
    return percentOfTravel(std::clamp<int>(pad.On, 1, 100));
}

uint16_t padReleaseTravel(const PadSettings& pad) {
    const int on = std::clamp<int>(pad.On, 1, 100);
    return percentOfTravel(std::min<int>(pad.Off, on - 1));
}

namespace {

// Whether byte `pos` of the template is the velocity of a note on: the third byte of a message
// whose status is 9n, the messages cut as SendTemplate cuts them.
bool isNoteOnVelocity(const TControllerDef& def, int pos) {
    const int end = std::min<int>(def.Count, kMsgSize);
    for (int i = 0; i < end;) {
        const uint8_t lead = def.Msg[i];
        const int length = templateMessageLength(lead);
        if (pos < i + length) return (lead & 0xF0) == 0x90 && pos == i + 2;
        i += length;
    }
    return false;
}

} // namespace

void writeStrike(TControllerDef& def, uint8_t velocity) {
    if (def.LowPos >= kMsgSize) return;
    if (def.LowPos != 0) {
        // Rounded away from Bottom, so that the softest strike still differs from the release.
        const int span = def.Top - def.Bottom;
        const int step =
            span >= 0 ? (span * velocity + 126) / 127 : -((-span * velocity + 126) / 127);
        uint8_t value = static_cast<uint8_t>(static_cast<uint16_t>(def.Bottom + step) & 0xFF);
        // A note on with velocity 0 is a note off: a strike's note sounds, however its range runs.
        if (value == 0 && isNoteOnVelocity(def, def.LowPos)) value = 1;
        def.Msg[def.LowPos] = value;
        return;
    }
    def.Msg[0] = static_cast<uint8_t>(static_cast<uint16_t>(def.Top) & 0xFF);
    // The messages as SendTemplate cuts them: two bytes for program change and channel
    // pressure, three for the others.
    const int end = std::min<int>(def.Count, kMsgSize);
    for (int i = 0; i < end;) {
        const uint8_t lead = def.Msg[i];
        if ((lead & 0xF0) == 0x90 && i + 2 < kMsgSize) def.Msg[i + 2] = velocity;
        i += templateMessageLength(lead);
    }
}

PadEvent padMove(KorvaneGlobals& g, ExtraAxis& axis, uint16_t position, uint32_t time,
                 ShortMessageOutput& out) {
    PadState& s = axis.PadNow;
    const uint16_t travel = padTravel(axis.A, position);
    const uint16_t before = s.HasSample ? s.Travel : 0; // before any sample: at rest
    const bool rising = travel > before;
    // The pull is timed from its first sample seen rising: the sample before it may be long
    // past, as the joystick layer reports nothing while the axis stands still. It is timed
    // again only once the axis is back at the release point, so that a trigger's jitter on the
    // way (a sample a little lower) does not start it again and make a slow pull the fastest.
    if (travel <= padReleaseTravel(axis.Pad) && !rising) s.Pulling = false;
    const bool first = rising && !s.Pulling;
    if (first) {
        s.StartTravel = travel;
        s.StartTime = time;
        s.Pulling = true;
    }
    s.Travel = travel;
    s.HasSample = true;

    if (s.Down) {
        if (travel > padReleaseTravel(axis.Pad)) return PadEvent::None;
        sendRelease(axis, out);
        return PadEvent::Release;
    }
    const uint16_t strike = padStrikeTravel(axis.Pad);
    if (axis.A.Stop || !rising || before >= strike || travel < strike) return PadEvent::None;
    // Reaching the strike point in the pull's first sample: faster than the layer could see.
    const uint32_t pull = first ? 0 : padPullTime(s.StartTravel, s.StartTime, travel, time);
    s.Velocity = padVelocity(axis.Pad.Curve, pull);
    s.Down = true;
    s.Shift = g.Transpose.Shift;
    if (isHoldTemplate(axis.A.Def)) return PadEvent::Strike;
    writeStrike(axis.A.Def, s.Velocity);
    SendTemplate(axis.A, out, s.Shift);
    return PadEvent::Strike;
}

void releasePad(ExtraAxis& axis, ShortMessageOutput& out) {
    if (axis.PadNow.Down) sendRelease(axis, out);
}

void releasePads(KorvaneGlobals& g, ShortMessageOutput& out) {
    for (ExtraAxis& axis : g.Extra.Axes)
        if (axis.Pad.Enabled && axis.PadNow.Down) sendRelease(axis, out);
}
