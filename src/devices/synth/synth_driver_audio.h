// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in synth's audio through one of FluidSynth's own audio drivers (PulseAudio, which
// PipeWire serves too, or ALSA), rendering through our engine in the driver's callback.
#pragma once

#include <memory>
#include <string>

struct _fluid_audio_driver_t;
struct _fluid_hashtable_t;
class SynthEngine;

class SynthDriverAudio {
public:
    // The drivers tried when no JACK server runs, in order.
    static constexpr const char* kDrivers[] = {"pulseaudio", "alsa"};

    // Starts `driver` at the engine's sample rate; null with `error` (FluidSynth's text) when it
    // cannot open its device.
    static std::unique_ptr<SynthDriverAudio> start(const char* driver, SynthEngine& engine,
                                                   std::string& error);
    ~SynthDriverAudio(); // the device is closed
    SynthDriverAudio(const SynthDriverAudio&) = delete;
    SynthDriverAudio& operator=(const SynthDriverAudio&) = delete;

    const std::string& driver() const { return driver_; }

private:
    SynthDriverAudio() = default;
    static int render(void* data, int len, int nfx, float* fx[], int nout, float* out[]);

    std::string driver_;
    SynthEngine* engine_ = nullptr;
    _fluid_hashtable_t* settings_ = nullptr;
    _fluid_audio_driver_t* device_ = nullptr;
};

// Loads FluidSynth and has its messages come to us instead of the terminal (the last error is
// kept for lastFluidSynthError()); false with `error` when the library cannot be loaded.
bool useFluidSynth(std::string& error);
std::string lastFluidSynthError();
