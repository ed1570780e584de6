// SPDX-License-Identifier: GPL-3.0-or-later
// The one thing the translation needs from a MIDI output: take a short message.
#pragma once

#include <cstdint>

// A short message: status byte in bits 0-7, first data byte in 8-15, second in 16-23, 0 above.
using ShortMessage = uint32_t;

class ShortMessageOutput {
public:
    virtual ~ShortMessageOutput() = default;
    // 0 when the message was accepted, an error number when it was refused.
    virtual uint32_t sendShortMessage(ShortMessage message) = 0;
    // Called once for a message given up on after repeated refusals.
    virtual void messageDropped(ShortMessage message) { (void)message; }
};
