// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in synth on a JACK client of the test's own, hosted as a program that renders it in
// its own audio callback would (SynthOptions::externalAudio): two output ports, filled from
// SynthOutput::process in the client's process callback.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

struct _jack_client;
struct _jack_port;
class SynthOutput;

namespace korvane::test {

class SynthJackHost {
public:
    static constexpr const char* kClientName = "korvane-synth-host";
    static constexpr const char* kLeftPort = "synth_out_L";
    static constexpr const char* kRightPort = "synth_out_R";

    // A client on the running JACK server (the default one, or JACK_DEFAULT_SERVER); null when
    // none runs or it refused the client, with `why` saying which. The server is never started
    // for us.
    static std::unique_ptr<SynthJackHost> connect(std::string& why);
    // The ports and the client go away (a client whose server died is left): close the synth
    // after this.
    ~SynthJackHost();
    SynthJackHost(const SynthJackHost&) = delete;
    SynthJackHost& operator=(const SynthJackHost&) = delete;

    double sampleRate() const;
    // Registers the ports and renders `synth` in the process callback from now on. False with
    // `error` set.
    bool start(SynthOutput& synth, std::string& error);
    // "client:port" as other clients see them.
    std::string leftPortName() const;
    std::string rightPortName() const;
    bool serverGone() const { return serverGone_.load(std::memory_order_relaxed); }

private:
    explicit SynthJackHost(_jack_client* client) : client_(client) {}
    static int process(uint32_t frames, void* arg);
    static void shutdown(void* arg);

    _jack_client* client_;
    _jack_port* left_ = nullptr;
    _jack_port* right_ = nullptr;
    SynthOutput* synth_ = nullptr;
    std::atomic<bool> serverGone_{false};
};

} // namespace korvane::test
