// SPDX-License-Identifier: GPL-3.0-or-later
// The sound of the built-in synth: one FluidSynth synthesizer, its soundfont loaded once in the
// background, and a lock-free queue of short messages from the sending thread to the audio
// thread. Whoever owns the audio calls process() from its audio callback; every FluidSynth call
// on the synthesizer happens there, so the synthesizer needs no lock.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

struct _fluid_hashtable_t;
struct _fluid_synth_t;

class SynthEngine {
public:
    enum class Load { Loading, Ready, Failed };

    // Creates the synthesizer at `sampleRate` and starts loading `soundFont` in the background.
    // On failure (the synthesizer cannot be made), error() tells why and valid() is false.
    SynthEngine(const std::string& soundFont, double sampleRate);
    ~SynthEngine(); // waits for the loading to end
    SynthEngine(const SynthEngine&) = delete;
    SynthEngine& operator=(const SynthEngine&) = delete;

    bool valid() const { return synth_ != nullptr; }
    Load load() const { return load_.load(std::memory_order_acquire); }
    bool waitLoaded(int timeoutMs) const; // for tests and benchmarks
    const std::string& soundFont() const { return soundFont_; }
    const std::string& error() const { return error_; } // valid() false, or Load::Failed
    double sampleRate() const { return sampleRate_; }

    // Only while no audio thread calls process(): the rate of the next audio device. Waits for
    // the soundfont to load when the rate changes while it loads.
    void setSampleRate(double rate);

    // Sending thread. Queues one short message (three bytes, already checked) or a reset; never
    // waits. False when the queue is full: the message is dropped and counted.
    bool post(uint32_t message);
    bool postReset();
    uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

    // Sending thread, while no audio thread calls process(): forgets what is queued and stops
    // every sound at once, so that nothing of this session sounds at the next open.
    void silence();

    // Audio thread: applies the queued messages, then renders `frames` frames into the two
    // buffers (which it overwrites). Silence until the soundfont has loaded; the messages wait.
    void process(uint32_t frames, float* left, float* right);

private:
    void loadSoundFont();
    void apply(uint32_t message);
    void resetChannels();
    bool push(uint32_t record);

    std::string soundFont_;
    double sampleRate_;
    std::string error_;
    _fluid_hashtable_t* settings_ = nullptr;
    _fluid_synth_t* synth_ = nullptr;
    // Single producer (the sending thread), single consumer (the audio thread).
    static constexpr uint32_t kQueueSize = 8192; // a power of two
    std::array<uint32_t, kQueueSize> queue_{};
    std::atomic<uint32_t> head_{0}; // written by the producer
    std::atomic<uint32_t> tail_{0}; // written by the consumer
    std::atomic<Load> load_{Load::Loading};
    std::atomic<uint64_t> dropped_{0};
    std::thread loader_;
};
