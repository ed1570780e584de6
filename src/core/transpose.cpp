// SPDX-License-Identifier: GPL-3.0-or-later
#include "transpose.h"

#include <algorithm>

// Maps a ControllerID code to a semitone step, which transposeBy adds to the shared shift and
// keeps within its limit.
std::optional<int> transposeStep(uint8_t controllerID) {
    switch (controllerID) {
    case kOctaveUp:
        return 12;
    case kOctaveDown:
        return -12;
    case kSemitoneUp:
        return 1;
    case kSemitoneDown:
        return -1;
    default:
        return std::nullopt;
    }
}

uint8_t transposeLimitOctaves(int octaves) {
    // Ten octaves already take any note of 0-127 off the ends.
    return static_cast<uint8_t>(std::clamp(octaves, 0, 10));
}

bool transposeBy(KorvaneGlobals& g, int step) {
    const int limit = 12 * g.Transpose.LimitOctaves;
    // Clamping can shorten a step: with LimitOctaves 1 and Shift 5, +12 gives 17, cut to 12.
    // Repeating it returns false.
    const int shift = std::clamp(g.Transpose.Shift + step, -limit, limit);
    if (shift == g.Transpose.Shift) return false;
    g.Transpose.Shift = static_cast<int8_t>(shift);
    return true;
}
