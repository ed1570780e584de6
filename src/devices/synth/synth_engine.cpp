// SPDX-License-Identifier: GPL-3.0-or-later
#include "synth_engine.h"

#include "fluidsynth_library.h"
#include "synth_driver_audio.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// Queue records: a short message in the low 24 bits, or the reset.
constexpr uint32_t kResetRecord = 0x80000000u;

} // namespace

SynthEngine::SynthEngine(const std::string& soundFont, double sampleRate)
    : soundFont_(soundFont), sampleRate_(sampleRate) {
    if (!useFluidSynth(error_)) {
        load_ = Load::Failed;
        return;
    }
    settings_ = fluid().new_fluid_settings();
    if (settings_ == nullptr) {
        error_ = "FluidSynth could not make its settings.";
        load_ = Load::Failed;
        return;
    }
    fluid().fluid_settings_setnum(settings_, "synth.sample-rate", sampleRate);
    // Only the audio thread touches the synthesizer once it runs: no lock on the audio path.
    fluid().fluid_settings_setint(settings_, "synth.threadsafe-api", 0);
    // Dry sound: a reset is silent at once, and an idle synth costs next to nothing.
    fluid().fluid_settings_setint(settings_, "synth.reverb.active", 0);
    fluid().fluid_settings_setint(settings_, "synth.chorus.active", 0);
    fluid().fluid_settings_setnum(settings_, "synth.gain", 0.6);
    // Every sample is read at the load, so a soundfont whose sound cannot be read fails there
    // (FluidSynth's default, made sure of).
    fluid().fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 0);
    synth_ = fluid().new_fluid_synth(settings_);
    if (synth_ == nullptr) {
        error_ = "FluidSynth could not make a synthesizer.";
        load_ = Load::Failed;
        return;
    }
    loader_ = std::thread([this] { loadSoundFont(); });
}

SynthEngine::~SynthEngine() {
    if (loader_.joinable()) loader_.join();
    if (synth_ != nullptr) fluid().delete_fluid_synth(synth_);
    if (settings_ != nullptr) fluid().delete_fluid_settings(settings_);
}

void SynthEngine::loadSoundFont() {
    // Nothing else touches the synthesizer until load_ says Ready.
    const int id = fluid().fluid_synth_sfload(synth_, soundFont_.c_str(), 1);
    if (id == FLUID_FAILED) {
        error_ = "The soundfont \"" + soundFont_ + "\" could not be loaded.";
        load_.store(Load::Failed, std::memory_order_release);
        return;
    }
    // FluidSynth loads a soundfont without presets (it only warns), and every note is silent.
    fluid_sfont_t* font = fluid().fluid_synth_get_sfont_by_id(synth_, id);
    if (font != nullptr) fluid().fluid_sfont_iteration_start(font);
    if (font == nullptr || fluid().fluid_sfont_iteration_next(font) == nullptr) {
        error_ = "The soundfont \"" + soundFont_ + "\" holds no instruments.";
        load_.store(Load::Failed, std::memory_order_release);
        return;
    }
    load_.store(Load::Ready, std::memory_order_release);
}

bool SynthEngine::waitLoaded(int timeoutMs) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (load() == Load::Loading) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return load() == Load::Ready;
}

void SynthEngine::setSampleRate(double rate) {
    if (rate == sampleRate_ || synth_ == nullptr) return;
    // No audio thread runs now. The loader may still use the synthesizer: wait for it (only a
    // server that changed its rate while the soundfont loads gets here).
    if (loader_.joinable()) loader_.join();
    fluid().fluid_synth_set_sample_rate(synth_, static_cast<float>(rate));
    sampleRate_ = rate;
}

bool SynthEngine::push(uint32_t record) {
    const uint32_t head = head_.load(std::memory_order_relaxed);
    const uint32_t tail = tail_.load(std::memory_order_acquire);
    if (head - tail >= kQueueSize) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    queue_[head & (kQueueSize - 1)] = record;
    head_.store(head + 1, std::memory_order_release);
    return true;
}

bool SynthEngine::post(uint32_t message) {
    return push(message & 0x00FFFFFFu);
}

bool SynthEngine::postReset() {
    return push(kResetRecord);
}

void SynthEngine::silence() {
    tail_.store(head_.load(std::memory_order_acquire), std::memory_order_release);
    if (load() != Load::Ready) return; // the loader still owns the synthesizer
    resetChannels();
}

void SynthEngine::resetChannels() {
    for (int channel = 0; channel < 16; ++channel) {
        fluid().fluid_synth_cc(synth_, channel, 64, 0); // sustain
        fluid().fluid_synth_cc(synth_, channel, 66, 0); // sostenuto
        fluid().fluid_synth_all_sounds_off(synth_, channel);
    }
}

void SynthEngine::apply(uint32_t message) {
    if (message == kResetRecord) {
        resetChannels();
        return;
    }
    const int status = static_cast<int>(message & 0xFF);
    const int data1 = static_cast<int>((message >> 8) & 0x7F);
    const int data2 = static_cast<int>((message >> 16) & 0x7F);
    const int channel = status & 0x0F;
    switch (status & 0xF0) {
    case 0x80:
        fluid().fluid_synth_noteoff(synth_, channel, data1);
        break;
    case 0x90:
        if (data2 == 0)
            fluid().fluid_synth_noteoff(synth_, channel, data1);
        else
            fluid().fluid_synth_noteon(synth_, channel, data1, data2);
        break;
    case 0xA0:
        fluid().fluid_synth_key_pressure(synth_, channel, data1, data2);
        break;
    case 0xB0:
        fluid().fluid_synth_cc(synth_, channel, data1, data2);
        break;
    case 0xC0:
        fluid().fluid_synth_program_change(synth_, channel, data1);
        break;
    case 0xD0:
        fluid().fluid_synth_channel_pressure(synth_, channel, data1);
        break;
    case 0xE0:
        fluid().fluid_synth_pitch_bend(synth_, channel, data1 | (data2 << 7));
        break;
    default:
        if (status == 0xFF) fluid().fluid_synth_system_reset(synth_); // system reset
        break; // clock, start, stop, active sensing...: nothing to play
    }
}

void SynthEngine::process(uint32_t frames, float* left, float* right) {
    if (load() != Load::Ready) {
        std::fill_n(left, frames, 0.0f);
        std::fill_n(right, frames, 0.0f);
        return;
    }
    const uint32_t head = head_.load(std::memory_order_acquire);
    uint32_t tail = tail_.load(std::memory_order_relaxed);
    for (; tail != head; ++tail)
        apply(queue_[tail & (kQueueSize - 1)]);
    tail_.store(tail, std::memory_order_release);
    fluid().fluid_synth_write_float(synth_, static_cast<int>(frames), left, 0, 1, right, 0, 1);
}
