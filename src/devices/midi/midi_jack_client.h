// SPDX-License-Identifier: GPL-3.0-or-later
// Our one JACK client, "Korvane": it lists the destinations, follows the graph (clients and
// ports coming and going, connections made and removed) and carries our output ports. Its
// callbacks only set atomics, queue small records and wake the GUI thread (midi_wake.h); the
// process callback moves bytes from each port's lock-free ring into the port's buffer.
//
// Everything but the callbacks runs on the GUI thread. A connection to the server is a
// "session"; when the server dies its session is kept, untouched, for the rest of the run
// (libjack must not clean up after a server that is gone), and a new one is opened when the
// server is back (retry()).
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
#include <memory>
#include <mutex>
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
    bool connect(const std::string& source, const std::string& destination);
    // Whether the graph, as our client sees it now, has that connection.
    bool isConnected(const std::string& source, const std::string& destination) const;

    // An output port of ours: an idle one made earlier, or a new one named `portName` (with a
    // number added if ours already has one) and its ring sized for the period. nullptr with
    // lastError() on failure.
    JackPortSlot* addPort(const std::string& portName, std::string& fullName);
    // Stops the callback using the slot and removes the port's connections; the port stays
    // registered for the next addPort. Never blocks for longer than one run of our process
    // callback.
    void removePort(JackPortSlot* slot);
    // Waits (bounded by `cycles` process cycles) until the slot's ring is empty.
    void drain(JackPortSlot* slot, unsigned cycles);

    // Registers the audio output ports `left` and `right`, has the process callback fill them
    // from `source`, and connects them to the first two physical playback ports (none there is
    // no failure). One pair at a time. False with lastError() saying why.
    bool addAudioPorts(const std::string& left, const std::string& right, JackAudioSource* source);
    // Stops the callback using the source and unregisters the ports (which removes their
    // connections). Waits for at most one run of our process callback.
    void removeAudioPorts();

    // What happened since the last call (GUI thread): whether the server went away, whether
    // ports or clients came or went, and the connections made or removed.
    struct Events {
        bool serverGone = false;
        bool graphChanged = false;
        std::vector<JackConnectionEvent> connections;
        // Clients that left the graph since the last take, by name: a port of theirs seen now
        // is a new one, even when it has the name and the identity of the one that went.
        std::vector<std::string> clientsGone;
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
