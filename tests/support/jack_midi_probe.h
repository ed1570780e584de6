// SPDX-License-Identifier: GPL-3.0-or-later
// Test helpers for MIDI over a real JACK server.
//
// JackMidiProbe: a JACK client of the test with one MIDI input port. It records the bytes of
// every event that reaches the port (and when it got them), and lets a test wait for a number
// of events with a timeout. Closing it removes the port (the destination "vanishes"); opening
// it again brings a port of the same name back. openInactive() and activate() do the two halves
// of open(), as most JACK programs do them: the port is registered first, the client activated
// after.
//
// JackServerProcess: a private jackd (dummy driver) that a test starts and stops itself, for
// tests that need the server to go away.
//
// Both use the server named by JACK_DEFAULT_SERVER (set by korvane_requires_jack in CMake) unless
// given a name; neither ever starts a server by accident.
#pragma once

#include <jack/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace korvane::test {

struct ProbeEvent {
    std::vector<uint8_t> bytes;
    std::chrono::steady_clock::time_point received; // start of the cycle that delivered it
};

class JackMidiProbe {
public:
    explicit JackMidiProbe(std::string portName, std::string clientName = "korvane-probe");
    ~JackMidiProbe();
    JackMidiProbe(const JackMidiProbe&) = delete;
    JackMidiProbe& operator=(const JackMidiProbe&) = delete;

    bool open(); // false when no server runs or the port cannot be made
    // The client with its port, not yet active: other clients see the port, but jackd refuses
    // to connect to it until activate().
    bool openInactive();
    bool activate();
    void close(); // the port and the client go away
    bool isOpen() const;
    std::string portFullName() const; // "client:port", as other clients see it

    // Whether our client sees that port now: on PipeWire other clients' ports reach our view a
    // moment after they are made or removed.
    bool portExists(const std::string& name) const;
    // Connects `source` (a "client:port" output) to our port.
    bool connectFrom(const std::string& source);
    // Removes that connection, as a patchbay would.
    bool disconnectFrom(const std::string& source);
    // How many ports are connected to ours now, and which ("client:port").
    int connectionCount() const;
    std::vector<std::string> connections() const;

    // The cycles our client has run since it was made.
    uint64_t cycles() const;

    // Waits until at least `count` events have been recorded since the last clear().
    bool waitForEvents(std::size_t count, std::chrono::milliseconds timeout);
    std::vector<ProbeEvent> events();
    std::vector<std::vector<uint8_t>> messages(); // just the bytes
    void clear();

    uint32_t bufferSize() const; // frames per period
    uint32_t sampleRate() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// A client of the test's whose cycles take `lateness` while late() is set, so that the server
// runs late: a change of the graph made meanwhile comes into effect only once it is on time
// again.
class JackLateClient {
public:
    explicit JackLateClient(const std::string& name,
                            std::chrono::milliseconds lateness = std::chrono::milliseconds(30));
    ~JackLateClient();
    JackLateClient(const JackLateClient&) = delete;
    JackLateClient& operator=(const JackLateClient&) = delete;
    bool isOpen() const { return client_ != nullptr; }
    void setLate(bool late) { late_.store(late); }

private:
    static int process(uint32_t frames, void* self);
    ::jack_client_t* client_ = nullptr;
    std::chrono::milliseconds lateness_;
    std::atomic<bool> late_{false};
};

class JackServerProcess {
public:
    explicit JackServerProcess(std::string name, uint32_t rate = 48000, uint32_t period = 256);
    ~JackServerProcess(); // stops the server
    bool start(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void stop();
    // Freezes and thaws the server process (no cycles run meanwhile).
    void pause();
    void resume();
    bool running() const { return pid_ > 0; }
    const std::string& name() const { return name_; }

private:
    bool startOnce(std::chrono::milliseconds timeout);
    std::string name_;
    uint32_t rate_, period_;
    pid_t pid_ = -1;
};

// The name of a server that a test or a benchmark starts itself: this build directory's server
// name (korvane-HASH) and `role`, a word of at most four letters (a 24-letter server name was
// seen to crash jack_lsp). The same from run to run: JACK's table holds eight servers for the
// whole machine, and a server that was killed keeps its place until a server of the same name
// starts, so a name made new for every run would use up the table. Two programs that use one
// role must not run at the same time (their tests run serially).
std::string privateServerName(const std::string& role);

// True when a JACK server of that name (or of JACK_DEFAULT_SERVER) accepts clients.
bool jackServerRuns(const std::string& name = {});

} // namespace korvane::test
