// SPDX-License-Identifier: GPL-3.0-or-later
// Our JACK client's own ports: the MIDI output slots and the synth's audio pair, and the
// process callback that serves them every cycle.
#include "midi_jack_session.h"

#include <jack/midiport.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {
bool writeEvent(void* buffer, const uint8_t* bytes, std::size_t size) {
    return jack_midi_event_write(buffer, 0, bytes, size) == 0;
}
} // namespace

JackPortSlot* JackClient::addPort(const std::string& portName, std::string& fullName) {
    if (!alive()) {
        lastError_ = "JACK: the server is not running";
        return nullptr;
    }
    // A port made earlier and now idle is used again: it keeps its name, and other clients
    // never see a port of that name go and come back.
    JackPortSlot* slot = nullptr;
    for (auto& s : session_->slots)
        if (!s.active.load(std::memory_order_acquire) && s.port != nullptr) {
            slot = &s;
            break;
        }
    if (slot == nullptr)
        for (auto& s : session_->slots)
            if (s.port == nullptr) {
                slot = &s;
                break;
            }
    if (slot == nullptr) {
        lastError_ = "JACK: too many open outputs";
        return nullptr;
    }
    if (slot->port == nullptr) {
        takeJackLibraryMessage();
        for (int k = 1; slot->port == nullptr && k <= static_cast<int>(kMaxPorts); ++k) {
            const std::string name = k == 1 ? portName : portName + "_" + std::to_string(k);
            slot->port = jack_port_register(session_->client, name.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                            JackPortIsOutput, 0);
        }
        if (slot->port == nullptr) {
            lastError_ = "JACK: the output port could not be made";
            if (const std::string said = takeJackLibraryMessage(); !said.empty())
                lastError_ += " (" + said + ")";
            return nullptr;
        }
        slot->ring = std::make_unique<MidiRing>(jackRingCapacity(bufferSize(), sampleRate()));
        slot->registered.store(true, std::memory_order_release);
    }
    fullName = jack_port_name(slot->port);
    slot->reset();
    slot->active.store(true, std::memory_order_seq_cst);
    return slot;
}

void JackClient::removePort(JackPortSlot* slot) {
    if (slot == nullptr) return;
    Session* owner = nullptr;
    if (session_ != nullptr)
        for (auto& s : session_->slots)
            if (&s == slot) owner = session_;
    slot->active.store(false, std::memory_order_seq_cst);
    if (owner == nullptr || !alive()) return; // a dead session stays as it is
    while (owner->inProcess.load(std::memory_order_seq_cst))
        std::this_thread::yield();
    // A connect the worker was asked for is made before the disconnect, never after it.
    owner->worker.flush();
    // The port stays registered, idle and without connections, for the next open.
    jack_port_disconnect(owner->client, slot->port);
    slot->ring->discardAll();
}

void JackClient::drain(JackPortSlot* slot, unsigned cycles) {
    if (slot == nullptr || !alive() || !slot->ring) return;
    const uint32_t rate = sampleRate() ? sampleRate() : 48000;
    const auto period = std::chrono::microseconds(uint64_t{bufferSize()} * 1000000 / rate);
    // A server whose cycles run late (a loaded machine) may run none for tens of milliseconds:
    // what is waited for is its cycles, and the time only bounds the wait for one that runs
    // none at all (stopped, or gone without a word yet).
    constexpr std::chrono::milliseconds kLongestWithoutCycles{500};
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::max<std::chrono::microseconds>(period * (cycles + 1) + std::chrono::milliseconds(20),
                                            kLongestWithoutCycles);
    const uint64_t start = this->cycles();
    while (alive() && slot->ring->size() > 0 && this->cycles() < start + cycles &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

bool JackClient::addAudioPorts(const std::string& left, const std::string& right,
                               JackAudioSource* source) {
    if (!alive()) {
        lastError_ = "JACK: the server is not running";
        return false;
    }
    if (session_->audioLeft != nullptr) {
        lastError_ = "JACK: the audio ports are in use";
        return false;
    }
    takeJackLibraryMessage();
    jack_client_t* c = session_->client;
    jack_port_t* l =
        jack_port_register(c, left.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    jack_port_t* r =
        l ? jack_port_register(c, right.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0)
          : nullptr;
    if (r == nullptr) {
        if (l != nullptr) jack_port_unregister(c, l);
        lastError_ = "JACK: the audio ports could not be made";
        if (const std::string said = takeJackLibraryMessage(); !said.empty())
            lastError_ += " (" + said + ")";
        return false;
    }
    session_->audioLeft = l;
    session_->audioRight = r;
    session_->audio.store(source, std::memory_order_seq_cst);
    const char** playback =
        jack_get_ports(c, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
    if (playback != nullptr) {
        const std::string ours[] = {jack_port_name(l), jack_port_name(r)};
        for (int i = 0; i < 2 && playback[i] != nullptr; ++i)
            connect(ours[i], playback[i]);
        jack_free(playback);
    }
    return true;
}

void JackClient::removeAudioPorts() {
    if (session_ == nullptr || session_->audioLeft == nullptr) return;
    session_->audio.store(nullptr, std::memory_order_seq_cst);
    if (alive()) { // a dead session stays as it is
        while (session_->inProcess.load(std::memory_order_seq_cst))
            std::this_thread::yield();
        jack_port_unregister(session_->client, session_->audioLeft);
        jack_port_unregister(session_->client, session_->audioRight);
    }
    session_->audioLeft = session_->audioRight = nullptr;
}

int JackClient::onProcess(jack_nframes_t frames, void* p) {
    auto* s = static_cast<Session*>(p);
    s->inProcess.store(true, std::memory_order_seq_cst);
    bool wake = false;
    for (auto& slot : s->slots) {
        if (!slot.registered.load(std::memory_order_acquire)) continue;
        // JACK keeps an output buffer's events from one cycle to the next: a port that is not
        // cleared in a cycle sends its last cycle's events again to whatever still reads it.
        void* buffer = jack_port_get_buffer(slot.port, frames);
        jack_midi_clear_buffer(buffer);
        if (!slot.active.load(std::memory_order_seq_cst)) continue;
        const JackSlotBuffer out{buffer, &writeEvent, s->messagesPerCycle};
        if (slot.runCycle(jack_port_connected(slot.port) > 0, out)) wake = true;
    }
    if (JackAudioSource* audio = s->audio.load(std::memory_order_seq_cst))
        audio->render(frames, static_cast<float*>(jack_port_get_buffer(s->audioLeft, frames)),
                      static_cast<float*>(jack_port_get_buffer(s->audioRight, frames)));
    s->cycles.fetch_add(1, std::memory_order_acq_rel);
    s->inProcess.store(false, std::memory_order_seq_cst);
    if (wake) s->wake->signal();
    return 0;
}
