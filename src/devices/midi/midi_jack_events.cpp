// SPDX-License-Identifier: GPL-3.0-or-later
// What the server tells our JACK client. Its callbacks, on libjack's threads, only set atomics
// and queue small records, and wake the GUI thread; takeEvents() hands it what came.
#include "midi_jack_session.h"

JackClient::Events JackClient::takeEvents() {
    Events e;
    if (session_ == nullptr) return e;
    e.serverGone = session_->dead.load(std::memory_order_acquire);
    e.graphChanged = session_->graphChanged.exchange(false, std::memory_order_acq_rel);
    if (e.serverGone) return e;
    std::vector<Session::ConnectReport> raw;
    {
        std::lock_guard lock(session_->eventsMutex);
        raw.swap(session_->connections);
        e.clientsGone.swap(session_->clientsGone);
    }
    for (const auto& report : raw) {
        jack_port_t* source = jack_port_by_id(session_->client, report.source);
        jack_port_t* destination = jack_port_by_id(session_->client, report.destination);
        JackConnectionEvent ev;
        if (source) ev.source = jack_port_name(source);
        if (destination) ev.destination = jack_port_name(destination);
        ev.connected = report.connected;
        e.connections.push_back(std::move(ev));
    }
    if (!raw.empty()) e.graphChanged = true;
    return e;
}

void JackClient::onShutdown(jack_status_t, const char*, void* p) {
    auto* s = static_cast<Session*>(p);
    s->dead.store(true, std::memory_order_release);
    s->wake->signal();
}

void JackClient::onPortRegistration(jack_port_id_t, int, void* p) {
    auto* s = static_cast<Session*>(p);
    s->graphChanged.store(true, std::memory_order_release);
    s->wake->signal();
}

void JackClient::onClientRegistration(const char* name, int registered, void* p) {
    auto* s = static_cast<Session*>(p);
    if (!registered && name != nullptr) {
        std::lock_guard lock(s->eventsMutex);
        s->clientsGone.emplace_back(name);
    }
    s->graphChanged.store(true, std::memory_order_release);
    s->wake->signal();
}

void JackClient::onPortConnect(jack_port_id_t a, jack_port_id_t b, int connect, void* p) {
    auto* s = static_cast<Session*>(p);
    {
        std::lock_guard lock(s->eventsMutex);
        s->connections.push_back({a, b, connect != 0});
    }
    s->wake->signal();
}

int JackClient::onBufferSize(jack_nframes_t frames, void* p) {
    auto* s = static_cast<Session*>(p);
    s->bufferSize.store(frames, std::memory_order_relaxed);
    return 0;
}

int JackClient::onXrun(void* p) {
    static_cast<Session*>(p)->xruns.fetch_add(1, std::memory_order_relaxed);
    return 0;
}
