// SPDX-License-Identifier: GPL-3.0-or-later
// The open outputs by handle: each an output port (midi_output_port.h) with the notes it left
// on. The reset net lives here, above every kind of port.
#pragma once

#include "devices/mmsystem.h"
#include "midi_note_tracker.h"
#include "midi_output_port.h"

#include <memory>
#include <vector>

struct MidiBackend;

struct OpenOutput {
    HMIDIOUT handle = 0;
    const MidiBackend* backend = nullptr; // its kind's row (midi_backends.h)
    bool isVirtual = false;
    std::unique_ptr<MidiOutputPort> port;
    NoteTracker notes;

    MMRESULT send(const uint8_t* bytes, std::size_t size);
    // Every tracked note off, then sustain off and all notes off on each channel, then the
    // port's own reset: everything is tried; the first refusal is returned and the notes that
    // could not be ended stay tracked for the next reset. A refusal because the destination is
    // not there (MIDIERR_NOTREADY) is no failure.
    // `sent`, when given, is told each message with its result.
    MMRESULT reset(const MidiResetObserver& sent = {});
};

class MidiHandleTable {
public:
    HMIDIOUT add(OpenOutput output);
    OpenOutput* find(HMIDIOUT handle);
    bool remove(HMIDIOUT handle); // closes the port first
    std::vector<OpenOutput>& all() { return outputs_; }
    HMIDIOUT lastOpened() const { return lastOpened_; }

private:
    std::vector<OpenOutput> outputs_;
    HMIDIOUT next_ = 1;
    HMIDIOUT lastOpened_ = 0;
};
