// SPDX-License-Identifier: GPL-3.0-or-later
// The open outputs by handle: each an output port (midi_output_port.h) with the notes it left
// on. The reset net lives here, above every kind of port.
#pragma once

#include "midi_layer.h"
#include "midi_note_tracker.h"
#include "midi_output_port.h"

#include <memory>
#include <vector>

struct OpenOutput {
    HMIDIOUT handle = 0;
    MidiApiKind api = MidiApiKind::Jack;
    bool isVirtual = false;
    std::unique_ptr<MidiOutputPort> port;
    NoteTracker notes;

    MMRESULT send(const uint8_t* bytes, std::size_t size);
    // Every tracked note off, then sustain off and all notes off on each channel, then the
    // port's own reset: everything is tried; the first refusal is returned and the notes that
    // could not be ended stay tracked for the next reset.
    MMRESULT reset();
};

class MidiHandleTable {
public:
    HMIDIOUT add(OpenOutput output);
    OpenOutput* find(HMIDIOUT handle);
    bool remove(HMIDIOUT handle); // closes the port first
    std::vector<OpenOutput>& all() { return outputs_; }
    HMIDIOUT lastOpened() const { return lastOpened_; }
    int count(MidiApiKind api) const;

private:
    std::vector<OpenOutput> outputs_;
    HMIDIOUT next_ = 1;
    HMIDIOUT lastOpened_ = 0;
};
