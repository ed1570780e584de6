// SPDX-License-Identifier: GPL-3.0-or-later
// An ALSA sequencer output on RtMidi: our client "Korvane" with the port "midi_out", subscribed
// to one destination, or (no destination) the virtual port that others subscribe to. It follows
// the sequencer's announcements (midi_alsa_sequencer.h): a destination that goes is refused
// from then on and subscribed again when a port of that name is back; a subscription that
// another program removed is left removed. The ALSA sequencer takes each message at once, so
// nothing is held in flight.
#pragma once

#include "midi_alsa_sequencer.h"
#include "midi_output_port.h"

#include <memory>
#include <string>

class RtMidiOut;

inline constexpr const char* kAlsaClientName = "Korvane";
inline constexpr const char* kAlsaPortName = "midi_out";

class AlsaOutputPort final : public MidiOutputPort {
public:
    AlsaOutputPort(AlsaSequencer& sequencer, std::string destination);
    ~AlsaOutputPort() override;

    MMRESULT open() override;
    MMRESULT send(const uint8_t* bytes, std::size_t size) override;
    MMRESULT reset() override { return MMSYSERR_NOERROR; }
    void close() override;
    // Follows the sequencer's announcements; nothing is left to judge later, so it never waits.
    bool follow(const MidiEvents& events) override;
    bool waiting() const override { return false; }
    MidiPortStatus status() const override;
    std::string name() const override;

    // Called from RtMidi's error callback.
    void recordError(bool warning, const std::string& text);

private:
    bool isVirtual() const { return destination_.empty(); }
    MMRESULT subscribe(); // (re)opens the port to the destination under its current numbers
    std::string currentName() const;

    AlsaSequencer& sequencer_;
    std::string destination_; // as listed; the numbers may change when the destination restarts
    std::unique_ptr<RtMidiOut> out_;
    bool connected_ = false;
    bool disconnectedOutside_ = false;
    bool failed_ = false;
    AlsaAddress own_, target_;
    uint64_t delivered_ = 0;
    std::string lastError_;
};
