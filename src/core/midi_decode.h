// SPDX-License-Identifier: GPL-3.0-or-later
// Short messages in words, for the MIDI monitor.
#pragma once

#include "midi_output.h"

#include <string>

// The bytes of a short message in hexadecimal, as many as its status byte takes: "B0 01 40".
std::string shortMessageHex(ShortMessage message);

// The message in words: "CC 1 = 64, channel 1", "Pitch bend 8192, channel 1",
// "Note on 60 velocity 100, channel 1".
std::string decodeShortMessage(ShortMessage message);
