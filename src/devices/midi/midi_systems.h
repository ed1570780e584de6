// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI systems the outputs stand on, one of each for the whole run: the wake that brings
// their events to the GUI thread, our JACK client, the ALSA sequencer watch, and the built-in
// synth with the soundfont it plays from its next open. The backend table
// (midi_backends.h) lists destinations and makes ports on them.
#pragma once

#include "devices/synth/synth_output.h"
#include "midi_alsa_sequencer.h"
#include "midi_jack_client.h"
#include "midi_wake.h"

#include <string>

struct MidiSystems {
    MidiWake wake;
    JackClient jack{wake};
    AlsaSequencer alsa;
    SynthOutput synth;     // its soundfont stays loaded across close and open
    std::string soundFont; // the profile's SoundFont; empty: the installed one
};
