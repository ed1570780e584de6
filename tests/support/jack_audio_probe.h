// SPDX-License-Identifier: GPL-3.0-or-later
// A JACK client of the test that records audio: two input ports, and for every period the frame
// time at its start, its loudness (RMS, peak) and where its first sample above a threshold is.
// Tests connect it to a program's output ports and wait for a period that meets a condition.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::test {

struct AudioPeriod {
    uint32_t frame = 0;  // JACK frame time of the period's first sample
    uint32_t frames = 0; // its length
    float rms = 0;       // of both channels together
    float peak = 0;
    int32_t firstLoud = -1; // index of the first sample above the probe's threshold, -1: none
};

class JackAudioProbe {
public:
    // `loud`: the absolute sample value above which a sample counts as not silent.
    explicit JackAudioProbe(std::string clientName = "korvane-ear", float loud = 1e-3f);
    ~JackAudioProbe();
    JackAudioProbe(const JackAudioProbe&) = delete;
    JackAudioProbe& operator=(const JackAudioProbe&) = delete;

    bool open(); // false when no server runs
    void close();
    // Connects "client:port" outputs to our left and right inputs.
    bool connectFrom(const std::string& left, const std::string& right);

    // Waits for a period (recorded from now on, or already recorded and not yet taken) that
    // `meets`; periods before it are taken too. Nothing once the timeout runs out.
    std::optional<AudioPeriod> waitFor(const std::function<bool(const AudioPeriod&)>& meets,
                                       std::chrono::milliseconds timeout);
    void clear(); // forgets what was recorded

    uint32_t frameNow() const; // JACK's estimate of the current frame time
    uint32_t bufferSize() const;
    uint32_t sampleRate() const;

    // Graph queries through our client.
    bool portExists(const std::string& name) const;
    // Waits until each of the ports is in our client's view (`present`) or none is. Other
    // clients' ports reach that view a moment after they are made or removed on PipeWire.
    bool waitForPorts(const std::vector<std::string>& names, bool present,
                      std::chrono::milliseconds timeout);
    std::vector<std::string> connections(const std::string& port) const;
    std::vector<std::string> playbackPorts() const; // the physical playback ports, in order

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Frames from `from` to `to` on JACK's wrapping frame clock (negative when `to` is earlier).
inline int64_t framesBetween(uint32_t from, uint32_t to) {
    return static_cast<int32_t>(to - from);
}

} // namespace korvane::test
