// SPDX-License-Identifier: GPL-3.0-or-later
// Our one JACK client, "Korvane": it lists the destinations, follows the graph (clients and
// ports coming and going, connections made and removed) and carries our output ports. Its
// callbacks only set atomics, queue small records and wake the GUI thread (midi_wake.h) or the
// session's worker; the process callback moves bytes from each port's lock-free ring into the
// port's buffer.
//
// Everything but the callbacks and the worker runs on the GUI thread. A connection to the server
// is a "session"; when the server dies its session is kept, untouched, for the rest of the run
// (libjack must not clean up after a server that is gone), and a new one is opened when the
// server is back (retry()).
//
// The session's worker (midi_jack_worker.h) makes the requests that wait for the server: what
// our ports are connected to (libjack sleeps for more than a period there while a change of the
// graph is pending), and the connects of a reconnection. It hands the connections it saw to the
// GUI thread with the reports they follow, so that nothing the GUI thread asks of the graph
// waits.
//
// Its parts: the sessions (midi_jack_session.cpp), what it asks of the graph
// (midi_jack_graph.cpp), what the server tells it (midi_jack_events.cpp), its own ports and the
// process callback (midi_jack_client.cpp), and each output port's delivery in a cycle
// (midi_jack_slot.h).
#pragma once

#include "midi_jack_slot.h"
#include "midi_wake.h"

#include <jack/types.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

inline constexpr const char* kJackClientName = "Korvane";

// Audio that our client plays (the built-in synth): the process callback has it fill the two
// buffers of our audio ports every cycle. render() runs on JACK's process thread.
class JackAudioSource {
public:
    virtual void render(uint32_t frames, float* left, float* right) = 0;

protected:
    ~JackAudioSource() = default;
};

// A connection made or removed between two ports, as JACK reported it.
struct JackConnectionEvent {
    std::string source, destination;
    bool connected = false;
};

// The answer to a connectLater().
struct JackConnectAnswer {
    uint64_t request = 0;
    uint64_t number = 0; // its place among the session's connects (JackClient::connectsMade)
    bool made = false;   // the connection stands (made now, or there already)
    std::string error;   // why not, when not
};

// Each port of ours, by full name, with the full names of the ports it is connected to.
using JackConnectionsView = std::map<std::string, std::set<std::string>>;

class JackClient {
public:
    static constexpr std::size_t kMaxPorts = 8;

    explicit JackClient(MidiWake& wake) : wake_(wake) {}
    ~JackClient();
    JackClient(const JackClient&) = delete;
    JackClient& operator=(const JackClient&) = delete;

    // Connects to the running server (never starts one), waiting for it, or for the session
    // that openEarly() began. False with lastError() saying why.
    bool open();
    // Begins open() on a thread of its own, so that the program's start goes on meanwhile; the
    // next open() or retry() takes the session up.
    void openEarly();
    // Alive: connected and the server has not shut us down. Safe from any thread.
    bool alive() const;
    // When the server died or never ran: starts a new session on a thread of its own, at most
    // once per `interval`, and takes it up once it is made (the wake tells). Never waits.
    bool retry(std::chrono::milliseconds interval);
    uint32_t session() const { return sessionNumber_; }
    const std::string& lastError() const { return lastError_; }
    uint32_t bufferSize() const;
    uint32_t sampleRate() const;
    uint64_t cycles() const;
    // Cycles the server reported as late (xruns) since the session began: what our port wrote
    // in such a cycle may not have reached the destination.
    uint64_t xruns() const;

    // MIDI input ports of the other clients: the destinations, "client:port".
    std::vector<std::string> destinations() const;
    bool hasPort(const std::string& fullName) const;
    // The port's identity (its uuid), 0 when there is no such port: a port that went and came
    // back under the same name has a new one.
    uint64_t portIdentity(const std::string& fullName) const;
    // Connects on this thread: a round trip to the server. For an open, whose result says
    // whether it connected.
    bool connect(const std::string& source, const std::string& destination);
    // Connects on the session's worker and returns at once: the answer comes with a later
    // takeEvents() (Events::answers) under the number returned here, never 0; 0 when there is no
    // session. A connect asked before a removePort() of the source is over by its end.
    uint64_t connectLater(const std::string& source, const std::string& destination);
    // Whether `source`, a port of ours, has that connection, as the worker saw it last (after
    // the reports the last takeEvents() brought): a connect just made is seen once its report
    // has come. Never waits.
    bool isConnected(const std::string& source, const std::string& destination) const;
    // Connects answered on the session so far (here and on the worker), and whether what
    // isConnected() reads was seen after the first `count` of them: before, a connection they
    // made may be missing from it.
    uint64_t connectsMade() const;
    bool seenAfter(uint64_t count) const { return viewAfter_ >= count; }

    // An output port of ours: an idle one made earlier, or a new one named `portName` (with a
    // number added if ours already has one) and its ring sized for the period. nullptr with
    // lastError() on failure.
    JackPortSlot* addPort(const std::string& portName, std::string& fullName);
    // Stops the callback using the slot and removes the port's connections; the port stays
    // registered for the next addPort. Waits for one run of our process callback and for what
    // the worker was asked before (a connect, a look at the graph: about a period each).
    void removePort(JackPortSlot* slot);
    // Waits (bounded by `cycles` process cycles, or 500 ms when the server runs none) until the
    // slot's ring is empty.
    void drain(JackPortSlot* slot, unsigned cycles);

    // Registers the audio output ports `left` and `right`, has the process callback fill them
    // from `source`, and connects them to the first two physical playback ports (none there is
    // no failure). One pair at a time. False with lastError() saying why.
    bool addAudioPorts(const std::string& left, const std::string& right, JackAudioSource* source);
    // Stops the callback using the source and unregisters the ports (which removes their
    // connections). Waits for at most one run of our process callback.
    void removeAudioPorts();

    // What happened since the last call (GUI thread): whether the server went away, whether
    // ports or clients came or went, the connections made or removed and the answers to
    // connectLater(). Never waits: the worker has looked at the graph after what it hands on.
    struct Events {
        bool serverGone = false;
        bool graphChanged = false;
        std::vector<JackConnectionEvent> connections;
        // Clients that left the graph since the last take, by name: a port of theirs seen now
        // is a new one, even when it has the name and the identity of the one that went.
        std::vector<std::string> clientsGone;
        // To connectLater(), in the order asked.
        std::vector<JackConnectAnswer> answers;
    };
    Events takeEvents();

private:
    struct Session;
    static int onProcess(jack_nframes_t frames, void* session);
    static void onShutdown(jack_status_t code, const char* reason, void* session);
    static void onPortRegistration(jack_port_id_t port, int registered, void* session);
    static void onClientRegistration(const char* name, int registered, void* session);
    static void onPortConnect(jack_port_id_t a, jack_port_id_t b, int connect, void* session);
    static int onBufferSize(jack_nframes_t frames, void* session);
    static int onXrun(void* session);
    // The worker's: the reports so far with their names, and what our ports are connected to
    // after them, handed to the GUI thread; wakes it.
    static void lookAtGraph(Session* session);
    // Any thread: a look at the graph into the worker's mailbox, unless one waits there.
    static void askForLook(Session* session);
    // A dead session's worker takes no more commands and is waited for by the next
    // openSession(), which must not remap libjack's memory under a request it is making.
    void leaveDeadWorker();
    void closeSession();
    static Session* openSession(MidiWake& wake, std::string& error);
    void adopt(Session* session);
    void startOpener();
    // Waits for the background attempt and takes up its session; false with lastError().
    bool takeUpOpener();

    MidiWake& wake_;
    Session* session_ = nullptr; // owned; buried instead of freed when the server died
    uint32_t sessionNumber_ = 0;
    std::string lastError_;
    JackConnectionsView view_; // as the worker saw it, taken up by takeEvents()
    uint64_t viewAfter_ = 0;   // the connects answered before it was seen
    uint64_t lastRequest_ = 0; // of connectLater(), across sessions
    std::chrono::steady_clock::time_point lastTry_{};
    bool tried_ = false;
    std::thread opener_;       // a session being opened in the background
    bool openerEarly_ = false; // opener_ is openEarly()'s: open() waits for it
    std::atomic<bool> openerDone_{false};
    Session* opened_ = nullptr; // what it made, for the GUI thread to take up
    std::string openerError_;
};

// "server not running", "name taken", ... from a status libjack returned.
std::string jackStatusText(jack_status_t status);
