// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in synth's audio on a JACK client of its own: two output ports, rendered in the
// client's process callback and connected to the first two playback ports at start.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

struct _jack_client;
struct _jack_port;
class SynthEngine;

class SynthJackAudio {
public:
    static constexpr const char* kClientName = "Korvane";
    static constexpr const char* kLeftPort = "synth_out_L";
    static constexpr const char* kRightPort = "synth_out_R";

    // A client on the running JACK server (the default one, or JACK_DEFAULT_SERVER); null when
    // none runs or it refused the client, with `why` saying which. The server is never started
    // for us.
    static std::unique_ptr<SynthJackAudio> connect(std::string& why);
    ~SynthJackAudio(); // the ports and the client go away
    SynthJackAudio(const SynthJackAudio&) = delete;
    SynthJackAudio& operator=(const SynthJackAudio&) = delete;

    double sampleRate() const;
    // Registers the ports, runs `engine` in the process callback and connects the ports to the
    // first two physical playback ports (none there is not an error). False with `error` set.
    bool start(SynthEngine& engine, std::string& error);
    // "client:port" as other clients see them.
    std::string leftPortName() const;
    std::string rightPortName() const;
    int connections() const; // how many playback ports were connected at start
    bool serverGone() const { return serverGone_.load(std::memory_order_relaxed); }

private:
    explicit SynthJackAudio(_jack_client* client) : client_(client) {}
    static int process(uint32_t frames, void* arg);
    static void shutdown(void* arg);

    _jack_client* client_;
    _jack_port* left_ = nullptr;
    _jack_port* right_ = nullptr;
    SynthEngine* engine_ = nullptr;
    int connections_ = 0;
    std::atomic<bool> serverGone_{false};
};
