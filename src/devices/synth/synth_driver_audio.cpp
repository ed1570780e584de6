// SPDX-License-Identifier: GPL-3.0-or-later
#include "synth_driver_audio.h"

#include "synth_engine.h"

#include "fluidsynth_library.h"

#include <alsa/asoundlib.h>

#include <mutex>

namespace {

// Plays a SynthEngine through an audio driver of FluidSynth and keeps the library's last error
// text for the caller. useFluidSynth() must succeed first, as everything else calls through the
// loaded table. start() then opens the device, whose callback pulls sound from the engine until
// the object is destroyed.
std::mutex& logMutex() {
    static std::mutex m;
    return m;
}

// Use the reference only with logMutex() held; lastFluidSynthError() hands out a copy for that
// reason.
std::string& lastError() {
    static std::string text;
    return text;
}

void keepError(int, const char* message, void*) {
    std::lock_guard lock(logMutex());
    lastError() = message != nullptr ? message : "";
}

void ignore(int, const char*, void*) {}

void ignoreAlsa(const char*, int, const char*, int, const char*, ...) {}

} // namespace

bool useFluidSynth(std::string& error) {
    if (!loadFluidSynthLibrary(error)) {
        error = "FluidSynth cannot be loaded: " + error;
        return false;
    }
    static std::once_flag once;
    // These handlers are global to their libraries, so one setting serves all engines and drivers.
    std::call_once(once, [] {
        fluid().fluid_set_log_function(FLUID_PANIC, keepError, nullptr);
        fluid().fluid_set_log_function(FLUID_ERR, keepError, nullptr);
        fluid().fluid_set_log_function(FLUID_WARN, ignore, nullptr);
        fluid().fluid_set_log_function(FLUID_INFO, ignore, nullptr);
        fluid().fluid_set_log_function(FLUID_DBG, ignore, nullptr);
        snd_lib_error_set_handler(&ignoreAlsa); // the ALSA driver's complaints
    });
    return true;
}

std::string lastFluidSynthError() {
    std::lock_guard lock(logMutex());
    return lastError();
}

// Called on the driver's thread; `data` is the object that start() passed along.
int SynthDriverAudio::render(void* data, int len, int, float*[], int nout, float* out[]) {
    if (nout < 2 || len <= 0) return FLUID_OK;
    static_cast<SynthDriverAudio*>(data)->engine_->process(static_cast<uint32_t>(len), out[0],
                                                           out[1]);
    return FLUID_OK;
}

std::unique_ptr<SynthDriverAudio> SynthDriverAudio::start(const char* driver, SynthEngine& engine,
                                                          std::string& error) {
    // The engine has loaded FluidSynth (useFluidSynth) before anything can play it.
    std::unique_ptr<SynthDriverAudio> audio(new SynthDriverAudio());
    audio->driver_ = driver;
    audio->engine_ = &engine;
    audio->settings_ = fluid().new_fluid_settings();
    if (audio->settings_ == nullptr) {
        error = "FluidSynth could not make its settings.";
        return nullptr;
    }
    fluid().fluid_settings_setstr(audio->settings_, "audio.driver", driver);
    fluid().fluid_settings_setnum(audio->settings_, "synth.sample-rate", engine.sampleRate());
    fluid().fluid_settings_setint(audio->settings_, "audio.period-size", 256);
    // Two periods of 256 frames make 512, about 10.7 ms at 48000 Hz.
    fluid().fluid_settings_setint(audio->settings_, "audio.periods", 2);
    fluid().fluid_settings_setstr(audio->settings_, "audio.pulseaudio.media-role", "music");
    {
        // Drops text left by an earlier attempt. The lock must end before the driver is made:
        // keepError() takes the same mutex, and an error logged on this thread would deadlock.
        std::lock_guard lock(logMutex());
        lastError().clear();
    }
    // The callback may run before this call returns, so `engine_` is set above. The object's
    // address stays the same when the unique_ptr is moved to the caller.
    audio->device_ =
        fluid().new_fluid_audio_driver2(audio->settings_, &SynthDriverAudio::render, audio.get());
    if (audio->device_ == nullptr) {
        error = lastFluidSynthError();
        if (error.empty()) error = std::string("The ") + driver + " audio output cannot be opened.";
        return nullptr;
    }
    return audio;
}

SynthDriverAudio::~SynthDriverAudio() {
    // The driver goes first: this ends the callbacks into the engine, which must live until then,
    // and the driver was made from these settings.
    if (device_ != nullptr) fluid().delete_fluid_audio_driver(device_);
    if (settings_ != nullptr) fluid().delete_fluid_settings(settings_);
}
