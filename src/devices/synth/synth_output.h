// SPDX-License-Identifier: GPL-3.0-or-later
// "Korvane synth": the built-in General MIDI synthesizer. FluidSynth plays the short messages on
// a soundfont; the sound is rendered by the caller's audio callback (the MIDI layer's JACK
// client, midi_synth_port.h), or else goes to PulseAudio (or PipeWire through it), else to ALSA.
// Keep one object for the whole run: the soundfont is loaded at the first open, in the
// background, and stays loaded across close and open.
//
// All methods but process() are for one thread (the sending thread); none of them waits for the
// soundfont or for the audio thread, and no exception leaves them.
#pragma once

#include "devices/mmsystem.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SynthEngine;
class SynthDriverAudio;

// The fixed text of a synth result number (SYNTHERR_NOSOUNDFONT, SYNTHERR_NOAUDIO of
// mmsystem.h); null for a number that is not the synth's.
const char* synthErrorText(MMRESULT error);

struct SynthOptions {
    std::string soundFont; // the profile's SoundFont; empty: the installed General MIDI one
    // The caller renders the sound with process() from an audio callback of its own (a JACK
    // client it shares); open() then opens no audio device.
    bool externalAudio = false;
    double externalRate = 0; // the caller's sample rate; 0: the last one, or 48 kHz
    // FluidSynth audio drivers tried, in order, without external audio.
    std::vector<std::string> drivers = {"pulseaudio", "alsa"};
};

class SynthOutput {
public:
    explicit SynthOutput(SynthOptions options = {});
    ~SynthOutput();
    SynthOutput(const SynthOutput&) = delete;
    SynthOutput& operator=(const SynthOutput&) = delete;

    // Only while closed: the options of the next open. The soundfont stays loaded when the new
    // options name the same one.
    void configure(SynthOptions options);
    // MMSYSERR_NOERROR, SYNTHERR_NOSOUNDFONT or SYNTHERR_NOAUDIO (errorText() tells why);
    // opening an open synth does nothing. Notes sent while the soundfont loads play once it has.
    MMRESULT open();
    // One short message. MMSYSERR_INVALHANDLE when closed, MIDIERR_BADMESSAGE when it is not
    // valid MIDI. A message that finds the queue full is dropped and counted (dropped()).
    MMRESULT send(uint32_t message);
    // Every note stops at once and sustain is released on all sixteen channels.
    MMRESULT reset();
    // Silences the synth and releases the audio device; MMSYSERR_INVALHANDLE when closed.
    MMRESULT close();

    bool isOpen() const { return open_.load(std::memory_order_relaxed); }
    // Why the last open failed (the soundfont's path, what each audio driver said).
    const std::string& errorText() const { return error_; }
    // One line for diagnostics: where the sound goes, the soundfont and its state.
    std::string status() const;
    uint64_t dropped() const;

    // With SynthOptions::externalAudio, the caller's audio thread renders here while open.
    void process(uint32_t frames, float* left, float* right);

    // For tests and diagnostics.
    const SynthEngine* engine() const { return engine_.get(); }
    const SynthDriverAudio* driver() const { return driver_.get(); }

private:
    MMRESULT fail(MMRESULT result, std::string text);
    bool ensureEngine(const std::string& soundFont, double sampleRate);
    MMRESULT openAudio(const std::string& soundFont);

    SynthOptions options_;
    std::atomic<bool> open_{false};
    std::string error_;
    std::unique_ptr<SynthEngine> engine_;
    std::unique_ptr<SynthDriverAudio> driver_;
};
