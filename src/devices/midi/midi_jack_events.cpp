// SPDX-License-Identifier: GPL-3.0-or-later
// What the server tells our JACK client. Its callbacks, on libjack's threads, only set atomics
// and queue small records, and wake the GUI thread or the session's worker; the worker looks at
// the graph after them; takeEvents() hands the GUI thread what came.
#include "midi_jack_session.h"

#include <jack/jack.h>

#include <chrono>
#include <map>
#include <span>
#include <thread>
#include <utility>

namespace {

// What our ports are connected to now. libjack waits here while a change of the graph is
// pending (a period and a tenth): the worker's thread only.
JackConnectionsView connectionsOfOurPorts(jack_client_t* client,
                                          std::span<const JackPortSlot> slots) {
    JackConnectionsView view;
    for (const auto& slot : slots) {
        if (!slot.registered.load(std::memory_order_acquire)) continue;
        std::set<std::string>& to = view[jack_port_name(slot.port)];
        if (const char** names = jack_port_get_all_connections(client, slot.port)) {
            for (const char** n = names; *n != nullptr; ++n)
                to.emplace(*n);
            jack_free(names);
        }
    }
    return view;
}

// Whether the view still shows a connection of our ports whose last report says it was removed.
bool showsARemovedConnection(const JackConnectionsView& view,
                             const std::vector<JackConnectionEvent>& reports) {
    std::map<std::pair<std::string, std::string>, bool> last;
    for (const auto& ev : reports)
        if (!ev.source.empty() && !ev.destination.empty())
            last[{ev.source, ev.destination}] = ev.connected;
    for (const auto& [ends, connected] : last) {
        const auto ours = view.find(ends.first);
        if (!connected && ours != view.end() && ours->second.contains(ends.second)) return true;
    }
    return false;
}

} // namespace

// Takes what the callbacks were told, then the connections of our ports after it. When a change
// of the graph is pending, libjack sleeps a period and a tenth and then answers from the graph as
// it stands; on a server whose cycles run late the change is often still pending then, and the
// answer is the graph before it (a connect just made looks removed). So a look that had to sleep
// is taken again, with what the callbacks were told meanwhile, until one did not sleep (that one
// is current) or kLookLongest has passed. PipeWire's JACK never sleeps here, but it tells of a
// removed connection before its own view has lost it (seen on two loaded cores): a look that
// still shows a connection reported removed is taken again a moment later, within the same bound.
void JackClient::lookAtGraph(Session* s) {
    constexpr std::chrono::seconds kLookLongest{2};
    constexpr std::chrono::milliseconds kLookAgainAfter{2};
    const uint32_t rate = s->sampleRate != 0 ? s->sampleRate : 48000;
    const std::chrono::microseconds period(uint64_t{s->bufferSize.load(std::memory_order_relaxed)} *
                                           1000000 / rate);
    const auto deadline = std::chrono::steady_clock::now() + kLookLongest;
    std::vector<JackConnectionEvent> connections;
    std::vector<std::string> left;
    bool changed = false;
    uint64_t connectsBefore = 0;
    JackConnectionsView view;
    for (;;) {
        s->lookPosted.store(false, std::memory_order_seq_cst);
        std::vector<Session::ConnectReport> raw;
        {
            std::lock_guard lock(s->eventsMutex);
            raw.swap(s->reports);
            left.insert(left.end(), s->clientsLeft.begin(), s->clientsLeft.end());
            s->clientsLeft.clear();
            changed = std::exchange(s->graphTold, false) || changed;
        }
        if (s->dead.load(std::memory_order_acquire)) return;
        for (const auto& report : raw) {
            jack_port_t* source = jack_port_by_id(s->client, report.source);
            jack_port_t* destination = jack_port_by_id(s->client, report.destination);
            JackConnectionEvent ev;
            if (source) ev.source = jack_port_name(source);
            if (destination) ev.destination = jack_port_name(destination);
            ev.connected = report.connected;
            connections.push_back(std::move(ev));
        }
        connectsBefore = s->connectsMade.load(std::memory_order_acquire);
        const auto start = std::chrono::steady_clock::now();
        view = connectionsOfOurPorts(s->client, s->slots);
        const auto end = std::chrono::steady_clock::now();
        if (end >= deadline || s->dead.load(std::memory_order_acquire)) break;
        if (showsARemovedConnection(view, connections)) {
            std::this_thread::sleep_for(kLookAgainAfter);
            continue;
        }
        if (end - start < period || period.count() == 0) break;
    }
    {
        std::lock_guard lock(s->eventsMutex);
        Session::Ready& r = s->ready;
        r.connections.insert(r.connections.end(), std::make_move_iterator(connections.begin()),
                             std::make_move_iterator(connections.end()));
        r.clientsGone.insert(r.clientsGone.end(), left.begin(), left.end());
        r.graphChanged = r.graphChanged || changed;
        r.view = std::move(view);
        r.viewTaken = true;
        r.viewAfterConnects = connectsBefore;
    }
    s->wake->signal();
}

void JackClient::askForLook(Session* s) {
    if (!s->lookPosted.exchange(true, std::memory_order_seq_cst))
        s->worker.post([s] { lookAtGraph(s); });
}

JackClient::Events JackClient::takeEvents() {
    Events e;
    if (session_ == nullptr) return e;
    e.serverGone = session_->dead.load(std::memory_order_acquire);
    if (e.serverGone) return e;
    {
        std::lock_guard lock(session_->eventsMutex);
        Session::Ready& r = session_->ready;
        e.connections.swap(r.connections);
        e.clientsGone.swap(r.clientsGone);
        e.answers.swap(r.answers);
        e.graphChanged = std::exchange(r.graphChanged, false);
        if (std::exchange(r.viewTaken, false)) {
            view_.swap(r.view);
            viewAfter_ = r.viewAfterConnects;
        }
    }
    if (!e.connections.empty()) e.graphChanged = true;
    return e;
}

void JackClient::onShutdown(jack_status_t, const char*, void* p) {
    auto* s = static_cast<Session*>(p);
    s->dead.store(true, std::memory_order_release);
    s->wake->signal();
}

void JackClient::onPortRegistration(jack_port_id_t, int, void* p) {
    auto* s = static_cast<Session*>(p);
    {
        std::lock_guard lock(s->eventsMutex);
        s->graphTold = true;
    }
    askForLook(s);
}

void JackClient::onClientRegistration(const char* name, int registered, void* p) {
    auto* s = static_cast<Session*>(p);
    {
        std::lock_guard lock(s->eventsMutex);
        if (!registered && name != nullptr) s->clientsLeft.emplace_back(name);
        s->graphTold = true;
    }
    askForLook(s);
}

void JackClient::onPortConnect(jack_port_id_t a, jack_port_id_t b, int connect, void* p) {
    auto* s = static_cast<Session*>(p);
    {
        std::lock_guard lock(s->eventsMutex);
        s->reports.push_back({a, b, connect != 0});
    }
    askForLook(s);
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
