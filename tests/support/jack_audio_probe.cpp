// SPDX-License-Identifier: GPL-3.0-or-later
#include "jack_audio_probe.h"

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <thread>

namespace korvane::test {

namespace {

// Measures incoming audio period by period and lets a test thread wait for a period that fits a
// condition. The process callback, on JACK's thread, boils each period down to one AudioPeriod and
// puts it in a lock-free ring. The waiting side moves those records into a deque and takes them
// from the front, oldest first. The ring has one writer and one reader, so waitFor() and clear()
// belong on one thread at a time. open() has to succeed before anything is recorded; without a
// client the queries give zero, false or an empty list.
void quiet(const char*) {}

} // namespace

struct JackAudioProbe::Impl {
    std::string clientName;
    float loud;
    jack_client_t* client = nullptr;
    jack_port_t* ports[2] = {nullptr, nullptr};
    jack_ringbuffer_t* ring = nullptr;
    std::deque<AudioPeriod> pending;

    // Runs on JACK's thread, so it neither allocates nor locks; its only output is one fixed-size
    // record per period.
    static int process(jack_nframes_t frames, void* arg) {
        auto* self = static_cast<Impl*>(arg);
        AudioPeriod p;
        p.frame = jack_last_frame_time(self->client);
        p.frames = frames;
        double sum = 0;
        for (jack_port_t* port : self->ports) {
            const auto* in = static_cast<const float*>(jack_port_get_buffer(port, frames));
            for (jack_nframes_t i = 0; i < frames; ++i) {
                const float v = std::fabs(in[i]);
                sum += double(in[i]) * in[i];
                if (v > p.peak) p.peak = v;
                // The second test matters for the right channel, read after the left: with the
                // left first loud at sample 40 and the right at 12, 40 is stored and then replaced
                // by 12.
                if (v > self->loud && (p.firstLoud < 0 || static_cast<int32_t>(i) < p.firstLoud))
                    p.firstLoud = static_cast<int32_t>(i);
            }
        }
        // The mean is over both channels' samples. With 256 frames of constant 0.5 on the left and
        // silence on the right, sum is 64, 64 / 512 is 0.125 and the RMS about 0.354.
        p.rms = frames > 0 ? static_cast<float>(std::sqrt(sum / (2.0 * frames))) : 0.0f;
        // With the ring full the whole period is dropped; a partial write would shift every later
        // record for the reader.
        if (jack_ringbuffer_write_space(self->ring) >= sizeof p)
            jack_ringbuffer_write(self->ring, reinterpret_cast<const char*>(&p), sizeof p);
        return 0;
    }

    void drain() {
        AudioPeriod p;
        // The null test lets waitFor() and clear() run while the probe is closed.
        while (ring != nullptr && jack_ringbuffer_read_space(ring) >= sizeof p) {
            jack_ringbuffer_read(ring, reinterpret_cast<char*>(&p), sizeof p);
            pending.push_back(p);
        }
    }
};

JackAudioProbe::JackAudioProbe(std::string clientName, float loud)
    : impl_(std::make_unique<Impl>()) {
    impl_->clientName = std::move(clientName);
    impl_->loud = loud;
}

JackAudioProbe::~JackAudioProbe() {
    close();
}

// On an open probe this changes nothing and reports success.
bool JackAudioProbe::open() {
    Impl& d = *impl_;
    if (d.client != nullptr) return true;
    setenv("JACK_NO_START_SERVER", "1", 1);
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    jack_status_t status{};
    d.client = jack_client_open(d.clientName.c_str(), JackNoStartServer, &status);
    if (d.client == nullptr) return false;
    // Made before activation, because the callback writes to it from its first cycle. It has room
    // for at least 16384 periods, about 87 seconds at 256 frames and 48000 Hz.
    d.ring = jack_ringbuffer_create(sizeof(AudioPeriod) * 16384);
    d.ports[0] = jack_port_register(d.client, "in_L", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    d.ports[1] = jack_port_register(d.client, "in_R", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    if (d.ports[0] == nullptr || d.ports[1] == nullptr ||
        jack_set_process_callback(d.client, &Impl::process, &d) != 0 ||
        jack_activate(d.client) != 0) {
        close();
        return false;
    }
    return true;
}

void JackAudioProbe::close() {
    Impl& d = *impl_;
    if (d.client != nullptr) {
        // The callback has to be stopped before the ring it writes to is freed below.
        jack_deactivate(d.client);
        jack_client_close(d.client);
        d.client = nullptr;
    }
    if (d.ring != nullptr) jack_ringbuffer_free(d.ring);
    d.ring = nullptr;
    d.pending.clear();
}

bool JackAudioProbe::connectFrom(const std::string& left, const std::string& right) {
    Impl& d = *impl_;
    if (d.client == nullptr) return false;
    const std::string sources[] = {left, right};
    for (int i = 0; i < 2; ++i) {
        const int r = jack_connect(d.client, sources[i].c_str(), jack_port_name(d.ports[i]));
        // A connection that already exists counts as success, so the call can be repeated. If the
        // second one fails, the first stays in place.
        if (r != 0 && r != EEXIST) return false;
    }
    return true;
}

std::optional<AudioPeriod>
JackAudioProbe::waitFor(const std::function<bool(const AudioPeriod&)>& meets,
                        std::chrono::milliseconds timeout) {
    Impl& d = *impl_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        d.drain();
        while (!d.pending.empty()) {
            const AudioPeriod p = d.pending.front();
            d.pending.pop_front();
            // Later periods stay in the deque for the next call.
            if (meets(p)) return p;
        }
        // Tested after the queue is emptied, so even a zero timeout looks at what is already
        // recorded.
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void JackAudioProbe::clear() {
    // Records still in the ring must go too, or the next waitFor() would return old audio.
    impl_->drain();
    impl_->pending.clear();
}

uint32_t JackAudioProbe::frameNow() const {
    return impl_->client != nullptr ? jack_frame_time(impl_->client) : 0;
}

uint32_t JackAudioProbe::bufferSize() const {
    return impl_->client != nullptr ? jack_get_buffer_size(impl_->client) : 0;
}

uint32_t JackAudioProbe::sampleRate() const {
    return impl_->client != nullptr ? jack_get_sample_rate(impl_->client) : 0;
}

bool JackAudioProbe::portExists(const std::string& name) const {
    return impl_->client != nullptr && jack_port_by_name(impl_->client, name.c_str()) != nullptr;
}

bool JackAudioProbe::waitForPorts(const std::vector<std::string>& names, bool present,
                                  std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        bool all = true;
        // A mix of existing and missing ports satisfies neither value of `present`. An empty list
        // succeeds at once.
        for (const std::string& name : names)
            all = all && portExists(name) == present;
        if (all) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::vector<std::string> JackAudioProbe::connections(const std::string& port) const {
    std::vector<std::string> out;
    if (impl_->client == nullptr) return out;
    jack_port_t* p = jack_port_by_name(impl_->client, port.c_str());
    if (p == nullptr) return out;
    // This variant also works for ports of other clients. It gives null when there are no
    // connections.
    if (const char** names = jack_port_get_all_connections(impl_->client, p)) {
        for (int i = 0; names[i] != nullptr; ++i)
            out.emplace_back(names[i]);
        jack_free(names);
    }
    return out;
}

std::vector<std::string> JackAudioProbe::playbackPorts() const {
    std::vector<std::string> out;
    if (impl_->client == nullptr) return out;
    // A physical port that is an input takes sound from clients, which makes it a playback port.
    if (const char** names = jack_get_ports(impl_->client, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                            JackPortIsPhysical | JackPortIsInput)) {
        for (int i = 0; names[i] != nullptr; ++i)
            out.emplace_back(names[i]);
        jack_free(names);
    }
    return out;
}

} // namespace korvane::test
