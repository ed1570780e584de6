// SPDX-License-Identifier: GPL-3.0-or-later
// The list of destinations the outputs are numbered by: the destinations of each kind of output
// in the order of the backend table (midi_backends.h), then our virtual port. Each carries its
// full name and a list name made to fit the capabilities record.
#pragma once

#include "midi_layer.h"

#include <string>
#include <vector>

struct MidiBackend;
struct MidiSystems;

struct MidiDestination {
    const MidiBackend* backend = nullptr; // its kind's row
    std::string fullName;                 // as the MIDI system names it; empty for the virtual port
    bool isVirtual = false;
    std::string listName; // shortened, at most 31 characters
};

inline constexpr const char* kVirtualPortListName = "Korvane (virtual port)";

std::vector<MidiDestination> listDestinations(const MidiSystems& systems);

// The name a destination is kept under in the profile and found by again: the virtual port's
// list name, else the part of the full name that stays when its program restarts (ALSA's
// without its client and port numbers).
std::string savedOutputName(const MidiDestinationInfo& destination);
