// SPDX-License-Identifier: GPL-3.0-or-later
// How many bytes a short message carries, from its status byte.
#pragma once

#include <cstddef>
#include <cstdint>

// 1 to 3 for a status byte that starts a message of its own; 0 for a byte that is not one
// (a data byte below 0x80, system exclusive, the undefined system codes).
constexpr std::size_t shortMessageLength(uint8_t status) {
    if (status < 0x80) return 0;
    if (status < 0xF0) return (status & 0xE0) == 0xC0 ? 2 : 3;
    switch (status) {
    case 0xF1:
    case 0xF3:
        return 2;
    case 0xF2:
        return 3;
    case 0xF6:
    case 0xF8:
    case 0xFA:
    case 0xFB:
    case 0xFC:
    case 0xFE:
    case 0xFF:
        return 1;
    default:
        return 0;
    }
}

// Unpacks a short message into `bytes`; 0 when it is not well-formed MIDI (bad status byte or a
// data byte above 0x7F). Bytes beyond the status byte's length are ignored.
constexpr std::size_t unpackShortMessage(uint32_t message, uint8_t (&bytes)[3]) {
    bytes[0] = static_cast<uint8_t>(message);
    bytes[1] = static_cast<uint8_t>(message >> 8);
    bytes[2] = static_cast<uint8_t>(message >> 16);
    const std::size_t n = shortMessageLength(bytes[0]);
    for (std::size_t i = 1; i < n; ++i)
        if (bytes[i] > 0x7F) return 0;
    return n;
}
