// SPDX-License-Identifier: GPL-3.0-or-later
// Transposing the notes of buttons and pads. A further button or hat direction whose ControllerID
// is one of the codes below moves the shift when pressed instead of playing a definition. The
// codes sit where no definition can be (a table holds at most 127), so a profile that never
// names them plays as it always did.
#pragma once

#include "records.h"

#include <optional>

// As the profile writes them: ControllerID=-2 (octave up), -3, -4, -5.
constexpr uint8_t kOctaveUp = 254;
constexpr uint8_t kOctaveDown = 253;
constexpr uint8_t kSemitoneUp = 252;
constexpr uint8_t kSemitoneDown = 251;

// The step of a transposing code in semitones; nothing for any other ControllerID.
std::optional<int> transposeStep(uint8_t controllerID);
inline bool isTransposeCode(uint8_t controllerID) {
    return transposeStep(controllerID).has_value();
}

// The bound the profile's TransposeLimit (in octaves) gives: 0 to 10 octaves.
uint8_t transposeLimitOctaves(int octaves);

// Moves g.Transpose.Shift by `step` semitones within +-12 x LimitOctaves. Returns whether it
// moved.
bool transposeBy(KorvaneGlobals& g, int step);

// A note message's note moved by `shift`: true with `note` changed, false when the moved note
// would leave 0-127 (the message is then not sent). Messages other than note off, note on and
// polyphonic aftertouch stay as they are.
inline bool transposeNote(uint8_t status, uint8_t& note, int shift) {
    const uint8_t kind = status & 0xF0;
    if (shift == 0 || (kind != 0x80 && kind != 0x90 && kind != 0xA0)) return true;
    const int moved = note + shift;
    if (moved < 0 || moved > 127) return false;
    note = static_cast<uint8_t>(moved);
    return true;
}
