// SPDX-License-Identifier: GPL-3.0-or-later
// The kinds of MIDI output, one row each, in the order the list shows their destinations: JACK,
// the ALSA sequencer, the built-in synth. A row says all that is particular to its kind; the
// layer (midi_services.cpp, midi_destinations.cpp) reads the rows and never asks which kind an
// output is. Our virtual port is listed after every destination, on the first kind that has one
// and runs now. A new kind of output is a row here and a port of its own (midi_output_port.h).
#pragma once

#include "midi_layer.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

struct MidiSystems;
class MidiOutputPort;

struct MidiBackend {
    MidiApiKind kind;
    const char* label; // what the output list and the log say of the kind
    // The destinations there now, by full name, in list order.
    std::vector<std::string> (*destinations)(const MidiSystems& systems);
    // A port to a destination of destinations(); an empty name: our virtual port.
    std::unique_ptr<MidiOutputPort> (*makePort)(MidiSystems& systems,
                                                const std::string& destination);
    // Open one at a time: a second open is refused with MMSYSERR_ALLOCATED.
    bool exclusive;
    // A synthesizer, not a port to another program (the capabilities record says which).
    bool synthesizer;
    // Our virtual port's full name on this kind; empty when the kind has none.
    std::string virtualName;
    // Whether the kind's system runs now, so that our virtual port can be offered on it.
    bool (*running)(const MidiSystems& systems);
    // The part of a full name that stays when the destination's program restarts, which is
    // what a profile keeps; null: the whole name.
    std::string (*lastingName)(const std::string& fullName);
};

std::span<const MidiBackend> midiBackends();
const MidiBackend& midiBackend(MidiApiKind kind);
