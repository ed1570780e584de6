// SPDX-License-Identifier: GPL-3.0-or-later
// State shared by the MIDI service files.
#pragma once

#include <atomic>
#include <cstdint>

// Messages the translation gave up on after repeated refusals.
std::atomic<uint64_t>& midiDroppedMessages();
