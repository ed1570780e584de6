// SPDX-License-Identifier: GPL-3.0-or-later
#include "synth_jack_host.h"

#include "devices/synth/synth_output.h"

#include <jack/jack.h>

#include <string>

namespace korvane::test {

namespace {

// Hosts the synth on a JACK client: connect() opens the client, start() registers two output ports
// and activates it, and libjack then calls process() for each cycle, where the synth writes
// straight into both port buffers. shutdown() sets an atomic flag that the destructor reads to
// decide whether the client may still be closed. The synth is held by a bare pointer, so it must
// outlive the host.
void quiet(const char*) {}

} // namespace

std::unique_ptr<SynthJackHost> SynthJackHost::connect(std::string& why) {
    // Both handlers hold for the whole process and go in before the open, so messages about a
    // failed open are swallowed too.
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    jack_status_t status{};
    jack_client_t* client = jack_client_open(kClientName, JackNoStartServer, &status);
    if (client == nullptr) {
        if (status & JackServerFailed)
            why = "No JACK server runs";
        else
            why = "The JACK server refused the client (status " + std::to_string(status) + ")";
        return nullptr;
    }
    return std::unique_ptr<SynthJackHost>(new SynthJackHost(client));
}

SynthJackHost::~SynthJackHost() {
    // A client whose server died is left as it is, as the MIDI layer leaves its own: closing it
    // can wait in libjack for ever, for the dead client's own thread (seen on loaded cores).
    if (serverGone()) return;
    jack_deactivate(client_);
    jack_client_close(client_);
}

double SynthJackHost::sampleRate() const {
    return jack_get_sample_rate(client_);
}

int SynthJackHost::process(uint32_t frames, void* arg) {
    auto* self = static_cast<SynthJackHost*>(arg);
    auto* left = static_cast<float*>(jack_port_get_buffer(self->left_, frames));
    auto* right = static_cast<float*>(jack_port_get_buffer(self->right_, frames));
    self->synth_->process(frames, left, right);
    return 0;
}

void SynthJackHost::shutdown(void* arg) {
    // Called from a libjack thread, hence the atomic; relaxed order is enough because no other
    // data is published through the flag.
    static_cast<SynthJackHost*>(arg)->serverGone_.store(true, std::memory_order_relaxed);
}

bool SynthJackHost::start(SynthOutput& synth, std::string& error) {
    synth_ = &synth;
    left_ = jack_port_register(client_, kLeftPort, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    right_ = jack_port_register(client_, kRightPort, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    if (left_ == nullptr || right_ == nullptr) {
        error = "The JACK server refused the synth's audio ports.";
        return false;
    }
    // Callbacks go in before jack_activate, as JACK refuses to set them on an active client, and
    // process() needs both ports and synth_ from its first cycle.
    jack_on_shutdown(client_, &SynthJackHost::shutdown, this);
    if (jack_set_process_callback(client_, &SynthJackHost::process, this) != 0 ||
        jack_activate(client_) != 0) {
        error = "The JACK server refused to run the synth.";
        return false;
    }
    return true;
}

std::string SynthJackHost::leftPortName() const {
    return left_ != nullptr ? jack_port_name(left_) : std::string();
}

std::string SynthJackHost::rightPortName() const {
    return right_ != nullptr ? jack_port_name(right_) : std::string();
}

} // namespace korvane::test
