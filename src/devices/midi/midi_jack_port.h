// SPDX-License-Identifier: GPL-3.0-or-later
// A JACK output port of ours: connected to one destination, or (no destination) the virtual
// port that other programs connect to. Sending only pushes into the port's ring; the process
// callback of our client delivers it (midi_jack_client.h).
//
// The port follows its connections: when the destination goes, sends are refused from then on
// and what was still in flight is counted as dropped; when a port of that name is back, it is
// connected again and the first messages are held until the connection is in effect. A
// connection that another program removed while the destination stays is left removed (the
// patchbay is obeyed); connections that others add to more destinations are used as well.
//
// follow() never waits for the server: the connect of a reconnection is asked of our client's
// worker (JackClient::connectLater) and its answer followed in a later call, and what stands is
// read from the connections the worker saw. open() connects on the calling thread (a round
// trip, well under a period on jackd), since its result says whether it connected.
#pragma once

#include "midi_jack_client.h"
#include "midi_output_port.h"

#include <chrono>
#include <optional>
#include <set>
#include <string>

inline constexpr const char* kJackPortName = "midi_out";

class JackOutputPort final : public MidiOutputPort {
public:
    // Messages held while a new connection comes into effect; more are refused.
    static constexpr std::size_t kHeldLimit = 256;
    // How long the destination must stay after its connection went for that to count as another
    // program's disconnect.
    static constexpr std::chrono::milliseconds kJudgeDelay{100};
    // A refused connect is tried again, even without a change of the graph (see follow()): first
    // this much later, then twice as long each time up to kRefusedRetryLongest, this many times
    // (some 15 s in all: a server that a stopped or slow client held up counts a client as
    // active only a while after it told of its ports).
    static constexpr std::chrono::milliseconds kRefusedRetryDelay{100};
    static constexpr std::chrono::milliseconds kRefusedRetryLongest{1600};
    static constexpr unsigned kRefusedRetries = 12;

    JackOutputPort(JackClient& client, std::string destination);
    ~JackOutputPort() override;

    MMRESULT open() override;
    MMRESULT send(const uint8_t* bytes, std::size_t size) override;
    MMRESULT reset() override { return MMSYSERR_NOERROR; }
    void close() override;
    // Follows what our client reported; waiting while a disconnect is to be judged or a refused
    // connect is to be tried again. Never waits for the server.
    bool follow(const MidiEvents& events) override;
    bool waiting() const override;
    MidiPortStatus status() const override;
    std::string name() const override;

private:
    bool isVirtual() const { return destination_.empty(); }
    bool connected() const;
    // Our connection to the destination, as a view of the graph taken after our last connect
    // shows it.
    bool connectionSeen() const;
    bool attach();
    void detach();
    void updateMode();

    JackClient& client_;
    std::string destination_;
    JackPortSlot* slot_ = nullptr;
    uint32_t session_ = 0;
    std::string ownName_;
    bool toDestination_ = false;      // our connection to the destination stands
    bool awaitingDestination_ = true; // connect as soon as the destination is there
    bool connectRefused_ = false;     // ... and the last try was refused: again on a graph change
    bool linkPending_ = false;        // we connected; the graph has not reported it yet
    uint64_t connectAsked_ = 0;       // the connect asked of the worker, not answered yet
    uint64_t connectNumber_ = 0;      // our last connect's place among the session's
    bool leaveToJudge_ = false;       // the destination's client left: judged on a fresh view
    bool disconnectedOutside_ = false;
    uint64_t destinationIdentity_ = 0; // of the destination port we connected to
    std::optional<std::chrono::steady_clock::time_point> judgeAt_; // a disconnect to be judged
    std::optional<std::chrono::steady_clock::time_point> retryAt_; // a refused connect again
    unsigned retriesLeft_ = kRefusedRetries;
    std::set<std::string> connections_; // every port ours is connected to, as JACK reported
    uint64_t deliveredBefore_ = 0, droppedBefore_ = 0; // of earlier sessions
    std::string lastError_;
};
