// SPDX-License-Identifier: GPL-3.0-or-later
#include "saved_output.h"

#include "devices/midi/midi_destinations.h"
#include "devices/midi/midi_layer.h"

namespace korvane::test {

// Walks the destination numbers upwards from 0 until the layer returns an error, so when two
// destinations share a saved name the lower number wins.
std::optional<uint32_t> findSavedOutput(const std::string& savedName) {
    MidiDestinationInfo info;
    for (uint32_t i = 0; midiOutGetDestination(i, &info) == MMSYSERR_NOERROR; ++i)
        if (savedOutputName(info) == savedName) return i;
    return std::nullopt;
}

} // namespace korvane::test
