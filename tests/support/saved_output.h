// SPDX-License-Identifier: GPL-3.0-or-later
// The destination that a profile's saved output name opens: found by savedOutputName
// (devices/midi_destinations.h), the rule the remembered output finds its choice by.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korvane::test {

// Its number in the list the MIDI layer took last (the layer takes one first if it has none).
std::optional<uint32_t> findSavedOutput(const std::string& savedName);

} // namespace korvane::test
