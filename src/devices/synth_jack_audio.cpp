// SPDX-License-Identifier: GPL-3.0-or-later
#include "synth_jack_audio.h"

#include "synth_engine.h"

#include <jack/jack.h>

#include <cerrno>
#include <string>

namespace {

// An empty handler, because JACK would otherwise print its messages to the terminal.
void quiet(const char*) {}

} // namespace

std::unique_ptr<SynthJackAudio> SynthJackAudio::connect(std::string& why) {
    // The handlers hold for the whole process, not for one client, and are set before the open so
    // that a failed attempt prints nothing.
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    jack_status_t status{};
    jack_client_t* client = jack_client_open(kClientName, JackNoStartServer, &status);
    if (client == nullptr) {
        // status is a set of bits, so this one is tested with a mask; any other refusal is
        // reported by its number.
        if (status & JackServerFailed)
            why = "No JACK server runs";
        else
            why = "The JACK server refused the client (status " + std::to_string(status) + ")";
        return nullptr;
    }
    // The constructor is private, which std::make_unique could not call.
    return std::unique_ptr<SynthJackAudio>(new SynthJackAudio(client));
}

SynthJackAudio::~SynthJackAudio() {
    // Deactivating ends the process callback before the object it points to goes away. After a
    // shutdown no server is left to ask, but the client handle must still be closed.
    if (!serverGone()) jack_deactivate(client_);
    jack_client_close(client_);
}

double SynthJackAudio::sampleRate() const {
    return jack_get_sample_rate(client_);
}

// The buffers are fetched in each cycle because JACK does not promise the same address twice.
// Returning 0 keeps the client running.
int SynthJackAudio::process(uint32_t frames, void* arg) {
    auto* self = static_cast<SynthJackAudio*>(arg);
    auto* left = static_cast<float*>(jack_port_get_buffer(self->left_, frames));
    auto* right = static_cast<float*>(jack_port_get_buffer(self->right_, frames));
    self->engine_->process(frames, left, right);
    return 0;
}

// JACK calls this on a thread of its own, so it only sets an atomic flag.
void SynthJackAudio::shutdown(void* arg) {
    static_cast<SynthJackAudio*>(arg)->serverGone_.store(true, std::memory_order_relaxed);
}

// The order matters: engine_ and both ports are set before jack_activate(), since the process
// callback can run before that call returns, and JACK accepts callbacks only on an inactive
// client.
bool SynthJackAudio::start(SynthEngine& engine, std::string& error) {
    engine_ = &engine;
    left_ = jack_port_register(client_, kLeftPort, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    right_ = jack_port_register(client_, kRightPort, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    if (left_ == nullptr || right_ == nullptr) {
        error = "The JACK server refused the synth's audio ports.";
        return false;
    }
    jack_on_shutdown(client_, &SynthJackAudio::shutdown, this);
    if (jack_set_process_callback(client_, &SynthJackAudio::process, this) != 0 ||
        jack_activate(client_) != 0) {
        error = "The JACK server refused to run the synth.";
        return false;
    }
    // Ports can be connected only once the client is active. Playback ports count as inputs here,
    // because they take in sound.
    const char** playback = jack_get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                           JackPortIsPhysical | JackPortIsInput);
    if (playback != nullptr) {
        jack_port_t* ours[] = {left_, right_};
        // The list ends with a null. With a single playback port only the left output is
        // connected, and connections_ becomes 1.
        for (int i = 0; i < 2 && playback[i] != nullptr; ++i) {
            const int r = jack_connect(client_, jack_port_name(ours[i]), playback[i]);
            // EEXIST means the two ports were already connected, which serves as well.
            if (r == 0 || r == EEXIST) ++connections_;
        }
        jack_free(playback);
    }
    return true;
}

std::string SynthJackAudio::leftPortName() const {
    return left_ != nullptr ? jack_port_name(left_) : std::string();
}

std::string SynthJackAudio::rightPortName() const {
    return right_ != nullptr ? jack_port_name(right_) : std::string();
}

int SynthJackAudio::connections() const {
    return connections_;
}
