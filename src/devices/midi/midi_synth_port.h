// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in synth ("Korvane synth") as an output of the MIDI layer. One SynthOutput serves
// the whole run, so its soundfont loads once. Where our JACK client runs, the synth's audio ports
// synth_out_L and synth_out_R are ports of that client, rendered in its process callback and
// connected to the first two playback ports; elsewhere the synth opens PulseAudio (or PipeWire
// through it), then ALSA, itself.
#pragma once

#include "midi_jack_client.h"
#include "midi_output_port.h"

#include <string>

class SynthOutput;

inline constexpr const char* kSynthListName = "Korvane synth";
inline constexpr const char* kSynthLeftPort = "synth_out_L";
inline constexpr const char* kSynthRightPort = "synth_out_R";

class SynthOutputPort final : public MidiOutputPort, private JackAudioSource {
public:
    SynthOutputPort(SynthOutput& synth, JackClient& jack, std::string soundFont);
    ~SynthOutputPort() override;

    MMRESULT open() override;
    MMRESULT send(const uint8_t* bytes, std::size_t size) override;
    MMRESULT reset() override;
    void close() override;
    // After a JACK server restart our client has a new session: the synth's ports are made
    // there again. Connected means heard.
    bool follow(const MidiEvents& events) override;
    bool waiting() const override { return false; }
    MidiPortStatus status() const override;
    std::string name() const override { return kSynthListName; }

private:
    void render(uint32_t frames, float* left, float* right) override;
    MMRESULT start();
    void stop();

    SynthOutput& synth_;
    JackClient& jack_;
    std::string soundFont_;
    bool open_ = false;
    bool onJack_ = false;
    uint32_t session_ = 0;
    bool heard_ = false;
    uint64_t delivered_ = 0;
    std::string lastError_;
};
