// SPDX-License-Identifier: GPL-3.0-or-later
// The notes an output turned on and has not turned off yet, per channel, so that a reset can
// end exactly those.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

class NoteTracker {
public:
    // After a message was accepted: a note-on with a velocity turns the note on, a note-off or
    // a note-on with velocity 0 turns it off.
    void accepted(const uint8_t* bytes, std::size_t size) {
        if (size != 3) return;
        const uint8_t kind = bytes[0] & 0xF0, channel = bytes[0] & 0x0F;
        if (kind == 0x90 && bytes[2] != 0)
            notes_[channel].set(bytes[1]);
        else if (kind == 0x80 || kind == 0x90)
            notes_[channel].reset(bytes[1]);
    }
    bool sounding(uint8_t channel, uint8_t note) const { return notes_[channel].test(note); }
    bool any() const {
        for (const auto& c : notes_)
            if (c.any()) return true;
        return false;
    }

private:
    std::array<std::bitset<128>, 16> notes_{};
};
