// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi_decode.h"

#include <cstdint>
#include <cstdio>

namespace {

// The high four bits settle the length of channel messages; system messages need the whole status
// byte.
int byteCount(uint8_t status) {
    if (status < 0x80) return 3; // not a status byte: shown whole
    switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
        return 2;
    case 0xF0:
        if (status == 0xF1 || status == 0xF3) return 2;
        if (status == 0xF2) return 3;
        // A system exclusive start (F0) also lands here and counts as one byte.
        return 1;
    default:
        return 3;
    }
}

std::string controllerNote(int controller) {
    switch (controller) {
    case 120:
        return " (all sound off)";
    case 121:
        return " (reset all controllers)";
    case 123:
        return " (all notes off)";
    default:
        return {};
    }
}

} // namespace

std::string shortMessageHex(ShortMessage message) {
    const auto status = static_cast<uint8_t>(message & 0xFF);
    const int n = byteCount(status);
    std::string s;
    // Room for two digits and the terminator; the mask below keeps each value to one byte.
    char part[4];
    for (int i = 0; i < n; ++i) {
        // The lowest byte comes first, so 0x4001B0 gives "B0 01 40".
        std::snprintf(part, sizeof part, "%02X",
                      static_cast<unsigned>((message >> (8 * i)) & 0xFF));
        if (i > 0) s += ' ';
        s += part;
    }
    return s;
}

std::string decodeShortMessage(ShortMessage message) {
    const auto status = static_cast<uint8_t>(message & 0xFF);
    const int d1 = static_cast<int>((message >> 8) & 0xFF);
    const int d2 = static_cast<int>((message >> 16) & 0xFF);
    // Checked before the channel is worked out, since only a status byte carries one in its low
    // four bits.
    if (status < 0x80) return "Not a status byte: " + shortMessageHex(message);
    const std::string channel = ", channel " + std::to_string((status & 0x0F) + 1);
    const std::string a = std::to_string(d1);
    const std::string b = std::to_string(d2);
    switch (status & 0xF0) {
    case 0x80:
        return "Note off " + a + " velocity " + b + channel;
    case 0x90:
        // By the MIDI standard a note on with velocity 0 ends the note.
        return "Note on " + a + " velocity " + b + (d2 == 0 ? " (note off)" : "") + channel;
    case 0xA0:
        return "Poly pressure " + a + " = " + b + channel;
    case 0xB0:
        return "CC " + a + " = " + b + controllerNote(d1) + channel;
    case 0xC0:
        return "Program " + a + channel;
    case 0xD0:
        return "Channel pressure " + a + channel;
    case 0xE0:
        // The first data byte holds the low 7 bits: 0 and 64 give 64 x 128 = 8192, the centre. The
        // masks keep the result within 0 to 16383.
        return "Pitch bend " + std::to_string((d1 & 0x7F) | ((d2 & 0x7F) << 7)) + channel;
    default:
        // Statuses F0 to FF address no channel, so none is added.
        return "System message " + shortMessageHex(message);
    }
}
