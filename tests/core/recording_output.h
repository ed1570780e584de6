// SPDX-License-Identifier: GPL-3.0-or-later
// A MIDI output for tests that keeps every accepted message as its three bytes.
#pragma once

#include "core/midi_output.h"

#include <array>
#include <cstdint>
#include <ostream>
#include <vector>

using Bytes = std::array<uint8_t, 3>;

// The status is in the lowest byte, so 0x4001B0 becomes B0 01 40. Bits 24 to 31 are left out of
// the result.
inline Bytes bytesOf(ShortMessage m) {
    return {static_cast<uint8_t>(m & 0xFF), static_cast<uint8_t>((m >> 8) & 0xFF),
            static_cast<uint8_t>((m >> 16) & 0xFF)};
}

class RecordingOutput : public ShortMessageOutput {
public:
    std::vector<ShortMessage> accepted;
    std::vector<ShortMessage> dropped;
    // Counts refused calls as well as accepted ones, so tests can check the number of attempts.
    int calls = 0;
    int refuseNext = 0;         // refuse this many calls, then accept
    bool refuseForever = false; // refuse every call

    uint32_t sendShortMessage(ShortMessage message) override {
        ++calls;
        // Any result but 0 means refused. This check comes first, so refuseNext is not used up
        // while refuseForever is set.
        if (refuseForever) return 7;
        if (refuseNext > 0) {
            --refuseNext;
            return 7;
        }
        accepted.push_back(message);
        return 0;
    }
    void messageDropped(ShortMessage message) override { dropped.push_back(message); }

    std::vector<Bytes> bytes() const {
        std::vector<Bytes> r;
        for (ShortMessage m : accepted)
            r.push_back(bytesOf(m));
        return r;
    }
    // Leaves refuseNext and refuseForever as they are; a test that set them must reset them
    // itself.
    void clear() {
        accepted.clear();
        dropped.clear();
        calls = 0;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Bytes& b) {
    // Two digits per byte, high nibble first: {0xB0, 0x01, 0x40} prints as B0 01 40.
    static const char* hex = "0123456789ABCDEF";
    for (int i = 0; i < 3; ++i)
        os << (i ? " " : "") << hex[b[i] >> 4] << hex[b[i] & 0xF];
    return os;
}
