// SPDX-License-Identifier: GPL-3.0-or-later
// What the MIDI systems reported since the layer last asked: taken once in midiProcessEvents and
// handed to every open output, which follows the part of its own system.
#pragma once

#include "midi_alsa_sequencer.h"
#include "midi_jack_client.h"

struct MidiEvents {
    JackClient::Events jack;
    AlsaSequencer::Events alsa;
};
