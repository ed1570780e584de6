// Our watch on the JACK server: a client of its own (no ports) that tells the sending side,
// through flags set in JACK's callbacks, whether the server is still there, whether ports came
// or went, and how many process cycles have run. The callbacks only store atomics.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <jack/types.h>

class JackWatch {
public:
    JackWatch() = default;
    ~JackWatch();
    JackWatch(const JackWatch&) = delete;
    JackWatch& operator=(const JackWatch&) = delete;

    // Silences the JACK library's console messages and forbids starting a server. Idempotent.
    static void quietLibrary();

    // Connects to the running server (never starts one). True when connected and alive.
    bool open();
    // Alive: connected and the server has not shut us down.
    bool alive() const { return client_ != nullptr && !dead_.load(std::memory_order_acquire); }
    // Reopens a dead or closed connection, at most once per `interval`. True when alive.
    bool ensure(std::chrono::milliseconds interval);
    void close();

    // MIDI input ports of the server: the destinations, "client:port".
    std::vector<std::string> destinations() const;
    bool hasPort(const std::string& fullName) const;
    // MIDI output ports whose port part is `portName` (to find the full name of a port we made).
    std::vector<std::string> outputsNamed(const std::string& portName) const;
    // Connects two ports by their full names; true when they are connected afterwards.
    bool connectPorts(const std::string& source, const std::string& destination) const;
    // Renames a port (any client's); returns its new full name, empty on failure.
    std::string renamePort(const std::string& fullName, const std::string& portName) const;

    // Bumped by every port registration or removal and client change.
    uint64_t graphChanges() const { return graphChanges_.load(std::memory_order_acquire); }
    // Process cycles seen since the connection was made.
    uint64_t cycles() const { return cycles_.load(std::memory_order_acquire); }
    // Bumped every time a new connection is made (the server may have been restarted).
    uint32_t session() const { return session_; }
    // Frames per period and sample rate of the server (0 when not connected).
    uint32_t bufferSize() const { return bufferSize_; }
    uint32_t sampleRate() const { return sampleRate_; }

private:
    static int onProcess(jack_nframes_t frames, void* self);
    static void onShutdown(jack_status_t code, const char* reason, void* self);
    static void onPortRegistration(jack_port_id_t port, int registered, void* self);
    static void onClientRegistration(const char* name, int registered, void* self);

    jack_client_t* client_ = nullptr;
    std::atomic<bool> dead_{false};
    std::atomic<uint64_t> graphChanges_{0};
    std::atomic<uint64_t> cycles_{0};
    uint32_t session_ = 0;
    uint32_t bufferSize_ = 0;
    uint32_t sampleRate_ = 0;
    std::chrono::steady_clock::time_point lastTry_{};
    bool tried_ = false;
};
