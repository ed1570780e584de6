// SPDX-License-Identifier: GPL-3.0-or-later
// The list of destinations the outputs are numbered by: the JACK destinations, then the ALSA
// sequencer's, then the built-in synth, then our virtual port (on JACK when it runs, else on
// ALSA). The synth is always listed: without a soundfont or an audio output its open fails with
// a text that says what is missing. Each carries its full
// name and a list name made to fit the capabilities record.
#pragma once

#include "midi_layer.h"

#include <string>
#include <vector>

class JackClient;
class AlsaSequencer;

struct MidiDestination {
    MidiApiKind api = MidiApiKind::Jack;
    std::string fullName; // as the MIDI system names it; empty for the virtual port
    bool isVirtual = false;
    std::string listName; // shortened, at most 31 characters
};

inline constexpr const char* kVirtualPortListName = "Korvane (virtual port)";

std::vector<MidiDestination> listDestinations(const JackClient& jack, const AlsaSequencer& alsa);
