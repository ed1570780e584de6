/*
 * Keeps a JACK client without ports whose callbacks report the server's state through atomics, and
 * uses the same client to list, rename and connect the ports of other clients. open() makes the
 * connection, ensure() repeats it at a limited pace, and close() ends it in one of two ways
 * depending on whether the server has gone. Queries made without a live connection return empty or
 * false.
 */
#include "midi_jack_watch.h"

#include "midi_graveyard.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {
void ignoreJackMessage(const char*) {}
constexpr const char* kWatchName = "Korvane-monitor";
// How long a new connection may take to come into effect before we go on anyway.
constexpr std::chrono::milliseconds kSettleTimeout{200};
} // namespace

void JackWatch::quietLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        setenv("JACK_NO_START_SERVER", "1", 1);
        jack_set_error_function(ignoreJackMessage);
        jack_set_info_function(ignoreJackMessage);
    });
}

JackWatch::~JackWatch() {
    close();
}

bool JackWatch::open() {
    quietLibrary();
    close();
    // Recorded before the attempt, so a failed one also counts towards the pause in ensure().
    tried_ = true;
    lastTry_ = std::chrono::steady_clock::now();
    jack_status_t status{};
    jack_client_t* c = jack_client_open(kWatchName, JackNoStartServer, &status);
    if (c == nullptr) return false;
    dead_.store(false, std::memory_order_release);
    cycles_.store(0, std::memory_order_release);
    // All callbacks must be set before jack_activate(), since JACK refuses them on an active
    // client.
    jack_set_process_callback(c, &JackWatch::onProcess, this);
    jack_on_info_shutdown(c, &JackWatch::onShutdown, this);
    jack_set_port_registration_callback(c, &JackWatch::onPortRegistration, this);
    jack_set_client_registration_callback(c, &JackWatch::onClientRegistration, this);
    if (jack_activate(c) != 0) {
        jack_client_close(c);
        return false;
    }
    // client_ is set only after activation succeeds, so alive() stays false until then. The new
    // session number and the graph bump make users of the watch look at their ports again.
    client_ = c;
    bufferSize_ = jack_get_buffer_size(c);
    sampleRate_ = jack_get_sample_rate(c);
    ++session_;
    graphChanges_.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

bool JackWatch::ensure(std::chrono::milliseconds interval) {
    if (alive()) return true;
    const auto now = std::chrono::steady_clock::now();
    // With an interval of 500 ms, a call 300 ms after a failed try returns false at once, and one
    // at 500 ms tries again. tried_ lets the very first call through.
    if (tried_ && now - lastTry_ < interval) return false;
    return open();
}

void JackWatch::close() {
    if (client_ == nullptr) return;
    // A client whose server has gone is handed to buryDeadJackClient() and not closed here. dead_
    // stays set until open() clears it.
    if (dead_.load(std::memory_order_acquire)) {
        buryDeadJackClient(client_);
    } else {
        jack_deactivate(client_);
        jack_client_close(client_);
    }
    client_ = nullptr;
    bufferSize_ = 0;
    sampleRate_ = 0;
}

std::vector<std::string> JackWatch::destinations() const {
    std::vector<std::string> out;
    if (!alive()) return out;
    // A sender's destinations are input ports as JACK sees them. The result is null when nothing
    // matches, and the array is freed after the names are copied.
    const char** ports = jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
    if (ports == nullptr) return out;
    for (const char** p = ports; *p != nullptr; ++p)
        out.emplace_back(*p);
    jack_free(ports);
    return out;
}

std::vector<std::string> JackWatch::outputsNamed(const std::string& portName) const {
    std::vector<std::string> out;
    if (!alive()) return out;
    const char** ports = jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
    if (ports == nullptr) return out;
    const std::string tail = ":" + portName;
    for (const char** p = ports; *p != nullptr; ++p) {
        const std::string name(*p);
        // For "out" the tail is ":out", which matches "synth:out" but not "synth:lineout". The
        // size test also keeps the subtraction below from wrapping.
        if (name.size() > tail.size() &&
            name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
            out.push_back(name);
    }
    jack_free(ports);
    return out;
}

bool JackWatch::connectPorts(const std::string& source, const std::string& destination) const {
    if (!alive()) return false;
    const int r = jack_connect(client_, source.c_str(), destination.c_str());
    // EEXIST means the two ports were connected already, which counts as success.
    if (r != 0 && r != EEXIST) return false;
    // The server switches to the new graph at a cycle boundary; bytes our port hands over in
    // the cycle that runs meanwhile would go nowhere. Two whole cycles later the connection is
    // in effect, so the first message after an open or a reconnect arrives.
    const uint64_t start = cycles();
    // The time limit ends the wait if cycles stop coming; the result is still true, because the
    // connection itself was accepted.
    const auto deadline = std::chrono::steady_clock::now() + kSettleTimeout;
    while (alive() && cycles() < start + 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    return true;
}

std::string JackWatch::renamePort(const std::string& fullName, const std::string& portName) const {
    if (!alive()) return {};
    jack_port_t* port = jack_port_by_name(client_, fullName.c_str());
    if (port == nullptr || jack_port_rename(client_, port, portName.c_str()) != 0) return {};
    // "synth:out-7" renamed to "out" gives "synth:" plus "out". Without a colon, npos + 1 wraps to
    // 0 and only the new name is left.
    return fullName.substr(0, fullName.find(':') + 1) + portName;
}

bool JackWatch::hasPort(const std::string& fullName) const {
    if (!alive()) return false;
    return jack_port_by_name(client_, fullName.c_str()) != nullptr;
}

int JackWatch::onProcess(jack_nframes_t, void* self) {
    static_cast<JackWatch*>(self)->cycles_.fetch_add(1, std::memory_order_acq_rel);
    // A nonzero result would make JACK drop this client.
    return 0;
}

void JackWatch::onShutdown(jack_status_t, const char*, void* self) {
    auto* w = static_cast<JackWatch*>(self);
    // dead_ is set before the counter moves, so a thread that sees the new count also sees the
    // dead connection. Cleanup is left to close(), outside the callback.
    w->dead_.store(true, std::memory_order_release);
    w->graphChanges_.fetch_add(1, std::memory_order_acq_rel);
}

void JackWatch::onPortRegistration(jack_port_id_t, int, void* self) {
    static_cast<JackWatch*>(self)->graphChanges_.fetch_add(1, std::memory_order_acq_rel);
}

void JackWatch::onClientRegistration(const char*, int, void* self) {
    static_cast<JackWatch*>(self)->graphChanges_.fetch_add(1, std::memory_order_acq_rel);
}
