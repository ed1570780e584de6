// SPDX-License-Identifier: GPL-3.0-or-later
// Lets the translation send through an open output handle.
#pragma once

#include "core/midi_output.h"
#include "devices/mmsystem.h"

#include <string>

class MidiHandleOutput final : public ShortMessageOutput {
public:
    explicit MidiHandleOutput(HMIDIOUT handle = 0) : handle_(handle) {}
    void setHandle(HMIDIOUT handle) { handle_ = handle; }
    HMIDIOUT handle() const { return handle_; }

    uint32_t sendShortMessage(ShortMessage message) override;
    void messageDropped(ShortMessage message) override; // counted in midiDiagnostics()

private:
    HMIDIOUT handle_;
};

// The MIDI layer's state, for diagnostics.
struct MidiDiagnostics {
    bool alsaLive = false;
    bool jackLive = false;
    std::string openDestination;      // the output opened last and still open; empty when none
    bool connected = false;           // that destination is reachable now
    bool disconnectedOutside = false; // another program removed its connection; left so
    uint64_t deliveredMessages = 0;   // by that output, to the MIDI system
    uint64_t undeliveredMessages = 0; // accepted by that output but not delivered
    uint64_t droppedMessages = 0;     // given up by the translation after refusals
    uint64_t jackXruns = 0;           // late cycles of the JACK server since our client joined
    std::string lastError;            // the MIDI system's own last message, if any
};

MidiDiagnostics midiDiagnostics();
