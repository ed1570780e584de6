// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi_synth_port.h"

#include "devices/synth/synth_engine.h"
#include "devices/synth/synth_output.h"

namespace {

// "pulseaudio: Failed to ..., because ... failed with error: Connection refused; alsa: ..." as
// "pulseaudio: Connection refused; alsa: ...": the error text has room for the causes only.
std::string causesOnly(const std::string& reasons) {
    std::string out;
    std::size_t from = 0;
    while (from <= reasons.size()) {
        std::size_t to = reasons.find("; ", from);
        if (to == std::string::npos) to = reasons.size();
        const std::string part = reasons.substr(from, to - from);
        const std::size_t name = part.find(": ");
        const std::size_t cause = part.rfind(": ");
        out += (out.empty() ? "" : "; ") +
               (name == cause ? part : part.substr(0, name + 2) + part.substr(cause + 2));
        from = to + 2;
    }
    return out;
}

} // namespace

SynthOutputPort::SynthOutputPort(SynthOutput& synth, JackClient& jack, std::string soundFont)
    : synth_(synth), jack_(jack), soundFont_(std::move(soundFont)) {}

SynthOutputPort::~SynthOutputPort() {
    close();
}

MMRESULT SynthOutputPort::start() {
    SynthOptions options;
    options.soundFont = soundFont_;
    onJack_ = jack_.alive();
    if (onJack_) {
        options.externalAudio = true;
        options.externalRate = jack_.sampleRate();
    }
    synth_.configure(options);
    if (const MMRESULT r = synth_.open(); r != MMSYSERR_NOERROR) {
        // The soundfont's path, or what each audio driver said.
        lastError_ = r == SYNTHERR_NOAUDIO ? causesOnly(synth_.errorText()) : synth_.errorText();
        return r;
    }
    if (onJack_) {
        if (!jack_.addAudioPorts(kSynthLeftPort, kSynthRightPort, this)) {
            lastError_ = jack_.lastError();
            synth_.close();
            return SYNTHERR_NOAUDIO;
        }
        session_ = jack_.session();
    }
    heard_ = true;
    return MMSYSERR_NOERROR;
}

void SynthOutputPort::stop() {
    // The process callback stops rendering before the synth closes under it.
    if (onJack_) jack_.removeAudioPorts();
    synth_.close();
    heard_ = false;
}

MMRESULT SynthOutputPort::open() {
    if (open_) return MMSYSERR_NOERROR;
    lastError_.clear();
    const MMRESULT r = start();
    open_ = r == MMSYSERR_NOERROR;
    return r;
}

MMRESULT SynthOutputPort::send(const uint8_t* bytes, std::size_t size) {
    if (!open_) return MMSYSERR_INVALHANDLE;
    uint32_t message = 0;
    for (std::size_t i = 0; i < size && i < 3; ++i)
        message |= uint32_t{bytes[i]} << (8 * i);
    const MMRESULT r = synth_.send(message);
    if (r == MMSYSERR_NOERROR) ++delivered_;
    return r;
}

MMRESULT SynthOutputPort::reset() {
    return open_ ? synth_.reset() : MMSYSERR_INVALHANDLE;
}

void SynthOutputPort::close() {
    if (!open_) return;
    stop();
    open_ = false;
}

bool SynthOutputPort::follow(const MidiEvents&) {
    if (!open_ || !onJack_) return false;
    const bool was = heard_;
    if (jack_.alive() && jack_.session() != session_) {
        // The old session is gone with its server; the new one may run at another rate.
        // A failure leaves the synth unheard; the next server event tries again.
        stop();
        start();
    } else if (!jack_.alive()) {
        heard_ = false;
    }
    return heard_ != was;
}

MidiPortStatus SynthOutputPort::status() const {
    MidiPortStatus s;
    s.serverAlive = open_ && (!onJack_ || jack_.alive());
    s.connected = open_ && heard_ && s.serverAlive;
    s.delivered = delivered_;
    s.dropped = synth_.dropped();
    s.lastError = lastError_;
    // A soundfont that only the loader found damaged, after the open: nothing is heard.
    if (const SynthEngine* e = synth_.engine();
        open_ && e != nullptr && e->load() == SynthEngine::Load::Failed) {
        s.connected = false;
        s.lastError = e->error();
    }
    return s;
}

void SynthOutputPort::render(uint32_t frames, float* left, float* right) {
    synth_.process(frames, left, right);
}
