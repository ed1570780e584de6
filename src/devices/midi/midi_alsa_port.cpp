// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi_alsa_port.h"

#include "midi_console.h"
#include "midi_events.h"
#include "midi_names.h"

#include <rtmidi/RtMidi.h>

namespace {
// With a callback set, RtMidi reports errors here instead of throwing them. `self` is the port
// that open() gave to setErrorCallback().
void rtMidiError(RtMidiError::Type type, const std::string& text, void* self) {
    static_cast<AlsaOutputPort*>(self)->recordError(
        type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING, text);
}
} // namespace

AlsaOutputPort::AlsaOutputPort(AlsaSequencer& sequencer, std::string destination)
    : sequencer_(sequencer), destination_(std::move(destination)) {}

AlsaOutputPort::~AlsaOutputPort() {
    close();
}

// failed_ carries an error from the callback back to the method that called RtMidi: open(),
// subscribe() and send() clear it before the call and test it afterwards. A warning only leaves
// its text, so the call still counts as done.
void AlsaOutputPort::recordError(bool warning, const std::string& text) {
    lastError_ = "ALSA: " + text;
    if (!warning) failed_ = true;
}

// The destination's name now: the same client and port names, maybe under new numbers.
std::string AlsaOutputPort::currentName() const {
    // With "Synth:in 128:0" stored and "Synth:in 130:0" listed now, both reduce to the same name
    // and the second is returned. Of several equal names the first listed is taken; empty means
    // that none is there.
    const std::string wanted = withoutAlsaNumbers(destination_);
    for (const auto& name : sequencer_.destinations())
        if (withoutAlsaNumbers(name) == wanted) return name;
    return {};
}

MMRESULT AlsaOutputPort::open() {
    RtMidiConsoleCapture console;
    try {
        out_ = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, kAlsaClientName);
        // Set after construction, so an error of the constructor itself still arrives as an
        // exception and is caught below.
        out_->setErrorCallback(&rtMidiError, this);
    } catch (const RtMidiError& e) {
        lastError_ = "ALSA: " + e.getMessage();
        out_.reset();
        return MMSYSERR_NODRIVER;
    }
    if (isVirtual()) {
        failed_ = false;
        out_->openVirtualPort(kAlsaPortName);
        if (failed_) {
            out_.reset();
            return MMSYSERR_ALLOCATED;
        }
        connected_ = true;
        // The port can be looked up only once RtMidi has made it.
        own_ = sequencer_.ownPort(kAlsaPortName);
        return MMSYSERR_NOERROR;
    }
    const MMRESULT r = subscribe();
    // A failed open leaves no client behind, so send() answers MMSYSERR_NODRIVER. subscribe()
    // itself keeps out_, because follow() calls it too and needs the client for a later try.
    if (r != MMSYSERR_NOERROR) out_.reset();
    return r;
}

MMRESULT AlsaOutputPort::subscribe() {
    const std::string now = currentName();
    if (now.empty()) {
        lastError_ = "ALSA: " + destination_ + " is gone";
        return MIDIERR_NOTREADY;
    }
    RtMidiConsoleCapture console;
    try {
        // RtMidi still counts its port as open after the destination has gone, and openPort() on
        // an open port only warns and connects nothing.
        out_->closePort();
        const unsigned n = out_->getPortCount();
        for (unsigned i = 0; i < n; ++i) {
            // RtMidi's port indexes shift as ports come and go, so the index is looked up by full
            // name each time.
            if (out_->getPortName(i) != now) continue;
            failed_ = false;
            out_->openPort(i, kAlsaPortName);
            if (failed_ || !out_->isPortOpen()) {
                if (!console.text().empty()) lastError_ = "ALSA: " + console.text();
                return MMSYSERR_ALLOCATED;
            }
            connected_ = true;
            disconnectedOutside_ = false;
            own_ = sequencer_.ownPort(kAlsaPortName);
            // follow() compares announcements with these numbers, so they must be those of the
            // present connection: "Synth:in 130:0" gives client 130, port 0.
            target_ = AlsaSequencer::addressIn(now);
            return MMSYSERR_NOERROR;
        }
    } catch (const std::exception& e) {
        lastError_ = std::string("ALSA: ") + e.what();
        return MMSYSERR_ERROR;
    }
    // Reached when the destination went away between currentName() and the search through RtMidi's
    // ports.
    lastError_ = "ALSA: " + destination_ + " is gone";
    return MIDIERR_NOTREADY;
}

MMRESULT AlsaOutputPort::send(const uint8_t* bytes, std::size_t size) {
    if (!out_) return MMSYSERR_NODRIVER;
    if (!connected_) return disconnectedOutside_ ? MIDIERR_DISCONNECTED : MIDIERR_NOTREADY;
    failed_ = false;
    try {
        out_->sendMessage(bytes, size);
    } catch (const std::exception& e) {
        lastError_ = std::string("ALSA: ") + e.what();
        return MMSYSERR_ERROR;
    }
    if (failed_) return MIDIERR_BUSY;
    ++delivered_;
    return MMSYSERR_NOERROR;
}

void AlsaOutputPort::close() {
    out_.reset();
    connected_ = false;
}

// Returns true only when the connection differs between start and end; a loss made good within the
// same batch gives false.
bool AlsaOutputPort::follow(const MidiEvents& reported) {
    if (!out_ || isVirtual()) return false;
    const AlsaSequencer::Events& events = reported.alsa;
    const bool before = connected_;
    for (const auto& s : events.subscriptions)
        if (s.source == own_ && s.destination == target_ && !s.subscribed && connected_) {
            connected_ = false;
            disconnectedOutside_ = true; // undone below if the destination itself went away
        } else if (s.source == own_ && s.destination == target_ && s.subscribed) {
            connected_ = true;
            disconnectedOutside_ = false;
        }
    // A subscription event alone also leads to the name check, since a removed subscription may be
    // the first sign of a destination that is going.
    if (events.changed || !events.subscriptions.empty()) {
        const std::string now = currentName();
        if (now.empty()) {
            connected_ = false;
            disconnectedOutside_ = false;
        } else if (!connected_ && !disconnectedOutside_) {
            // Runs only after the destination itself was gone, not after another program cut the
            // connection. If it fails, connected_ stays false and the next announcement leads to
            // another try.
            subscribe();
        }
    }
    return before != connected_;
}

MidiPortStatus AlsaOutputPort::status() const {
    MidiPortStatus s;
    s.serverAlive = out_ != nullptr;
    s.connected = connected_;
    s.disconnectedOutside = disconnectedOutside_;
    s.delivered = delivered_;
    s.lastError = lastError_;
    return s;
}

std::string AlsaOutputPort::name() const {
    return isVirtual() ? std::string(kAlsaClientName) + ":" + kAlsaPortName : destination_;
}
