// SPDX-License-Identifier: GPL-3.0-or-later
#include "jack_midi_probe.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <mutex>
#include <semaphore.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Records MIDI for tests, and supplies the servers and disturbances those tests need. The probe's
// process callback stamps incoming events, puts them in a lock-free ring and posts a semaphore;
// test threads move them under a mutex into a list that grows until clear(). A second kind of
// client can hold up its process callback on demand. JackServerProcess runs jackd as a child
// process and counts it as started only once a client can open on it.
extern char** environ;

namespace korvane::test {

namespace {

void quiet(const char*) {}

// An empty `server` means JACK's default server. A name needs the JackServerName option as well,
// which tells jack_client_open to read the extra argument.
jack_client_t* openClient(const char* name, const std::string& server) {
    setenv("JACK_NO_START_SERVER", "1", 1);
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    jack_status_t status{};
    if (server.empty()) return jack_client_open(name, JackNoStartServer, &status);
    return jack_client_open(name, static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                            &status, server.c_str());
}

// Fixed in size, so that the callback can pass an event on without allocating and the reader can
// tell from the byte count whether a whole record is there.
struct Record {
    uint8_t size;
    uint8_t bytes[7];
    int64_t receivedNs;
};

} // namespace

struct JackMidiProbe::Impl {
    std::string portName, clientName;
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    jack_ringbuffer_t* ring = nullptr;
    // Only a wake-up for waitForEvents(). Draining does not lower it, so its value is not the
    // number of unread events.
    sem_t arrived;
    // Guards `events` and the reading end of the ring. The process callback never takes it, so a
    // test thread cannot hold up the audio cycle.
    std::mutex mutex;
    std::vector<ProbeEvent> events;

    std::atomic<uint64_t> cycles{0};

    static int process(jack_nframes_t frames, void* arg) {
        auto* self = static_cast<Impl*>(arg);
        // Counted before the return for an empty buffer, so the count advances without any MIDI
        // traffic too.
        self->cycles.fetch_add(1, std::memory_order_relaxed);
        void* buffer = jack_port_get_buffer(self->port, frames);
        const uint32_t n = jack_midi_get_event_count(buffer);
        if (n == 0) return 0;
        // One time for all events of the cycle: when the callback ran, not where in the period
        // each event lies.
        const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count();
        for (uint32_t i = 0; i < n; ++i) {
            jack_midi_event_t ev;
            if (jack_midi_event_get(&ev, buffer, i) != 0) continue;
            Record r{};
            // Longer events are cut to their first 7 bytes: a 10-byte message is recorded with
            // size 7.
            r.size = static_cast<uint8_t>(std::min<size_t>(ev.size, sizeof r.bytes));
            std::memcpy(r.bytes, ev.buffer, r.size);
            r.receivedNs = now;
            // When the ring is full, this event and the rest of the cycle's are dropped.
            if (jack_ringbuffer_write_space(self->ring) < sizeof r) break;
            jack_ringbuffer_write(self->ring, reinterpret_cast<const char*>(&r), sizeof r);
            // Posted after the write, so a thread woken by it finds the record in the ring.
            sem_post(&self->arrived);
        }
        return 0;
    }

    // The caller holds the mutex, since this both reads the ring and appends to `events`.
    void drain() {
        if (ring == nullptr) return;
        Record r;
        while (jack_ringbuffer_read_space(ring) >= sizeof r) {
            jack_ringbuffer_read(ring, reinterpret_cast<char*>(&r), sizeof r);
            ProbeEvent e;
            e.bytes.assign(r.bytes, r.bytes + r.size);
            e.received =
                std::chrono::steady_clock::time_point(std::chrono::nanoseconds(r.receivedNs));
            events.push_back(std::move(e));
        }
    }
};

JackMidiProbe::JackMidiProbe(std::string portName, std::string clientName)
    : impl_(std::make_unique<Impl>()) {
    impl_->portName = std::move(portName);
    impl_->clientName = std::move(clientName);
    sem_init(&impl_->arrived, 0, 0);
}

uint64_t JackMidiProbe::cycles() const {
    return impl_->cycles.load(std::memory_order_relaxed);
}

JackMidiProbe::~JackMidiProbe() {
    // The callback posts to the semaphore until the client is deactivated, so closing comes before
    // destroying it.
    close();
    sem_destroy(&impl_->arrived);
}

bool JackMidiProbe::open() {
    if (isOpen()) return true;
    return openInactive() && activate();
}

// Leaves a client with its port registered but no cycles running until activate(). Unlike open(),
// it returns false if the probe is already open.
bool JackMidiProbe::openInactive() {
    if (isOpen()) return false;
    Impl& d = *impl_;
    d.client = openClient(d.clientName.c_str(), {});
    if (d.client == nullptr) return false;
    // 8 MiB at 16 bytes a record: 524287 events, as the ring keeps one byte free.
    d.ring = jack_ringbuffer_create(1 << 23); // room for a benchmark's burst
    // Touched now, so that the process callback never waits for a page of it.
    if (d.ring != nullptr) std::memset(d.ring->buf, 0, d.ring->size);
    d.port = jack_port_register(d.client, d.portName.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                JackPortIsInput, 0);
    if (d.ring == nullptr || d.port == nullptr ||
        jack_set_process_callback(d.client, &Impl::process, &d) != 0) {
        close();
        return false;
    }
    return true;
}

bool JackMidiProbe::activate() {
    if (!isOpen()) return false;
    if (jack_activate(impl_->client) != 0) {
        // A failed activation gives up the whole client, so the next try starts again from
        // openInactive() or open().
        close();
        return false;
    }
    return true;
}

void JackMidiProbe::close() {
    Impl& d = *impl_;
    if (d.client != nullptr) {
        // Ends the callback before the ring is freed; the port goes with its client.
        jack_deactivate(d.client);
        jack_client_close(d.client);
        d.client = nullptr;
        d.port = nullptr;
    }
    std::lock_guard lock(d.mutex);
    // Saves what arrived before the close, so events() and waitForEvents() still see it
    // afterwards.
    d.drain();
    if (d.ring != nullptr) jack_ringbuffer_free(d.ring);
    d.ring = nullptr;
}

bool JackMidiProbe::isOpen() const {
    return impl_->client != nullptr;
}

std::string JackMidiProbe::portFullName() const {
    return impl_->port != nullptr ? jack_port_name(impl_->port) : std::string();
}

bool JackMidiProbe::portExists(const std::string& name) const {
    return isOpen() && jack_port_by_name(impl_->client, name.c_str()) != nullptr;
}

bool JackMidiProbe::connectFrom(const std::string& source) {
    if (!isOpen()) return false;
    const int r = jack_connect(impl_->client, source.c_str(), portFullName().c_str());
    // An existing connection is success here, whereas disconnectFrom() fails when there is nothing
    // to disconnect.
    return r == 0 || r == EEXIST;
}

bool JackMidiProbe::disconnectFrom(const std::string& source) {
    if (!isOpen()) return false;
    return jack_disconnect(impl_->client, source.c_str(), portFullName().c_str()) == 0;
}

int JackMidiProbe::connectionCount() const {
    return isOpen() ? jack_port_connected(impl_->port) : 0;
}

std::vector<std::string> JackMidiProbe::connections() const {
    std::vector<std::string> out;
    if (!isOpen()) return out;
    if (const char** names = jack_port_get_connections(impl_->port)) {
        for (int i = 0; names[i] != nullptr; ++i)
            out.emplace_back(names[i]);
        jack_free(names);
    }
    return out;
}

// `count` is the total since the last clear(), including events that came before this call.
bool JackMidiProbe::waitForEvents(std::size_t count, std::chrono::milliseconds timeout) {
    // sem_timedwait takes an absolute time on the realtime clock, hence system_clock rather than
    // steady_clock.
    const auto deadline = std::chrono::system_clock::now() + timeout;
    for (;;) {
        {
            std::lock_guard lock(impl_->mutex);
            impl_->drain();
            if (impl_->events.size() >= count) return true;
        }
        const auto ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch())
                .count();
        // Split into whole seconds and the rest: 12345000000 ns becomes 12 s and 345000000 ns.
        timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        // Any other outcome goes round again: a signal's interruption, or a post for an event
        // already drained, costs only another look at the list.
        if (sem_timedwait(&impl_->arrived, &ts) != 0 && errno == ETIMEDOUT) {
            std::lock_guard lock(impl_->mutex);
            // A last look, for events that arrived just as the wait ran out.
            impl_->drain();
            return impl_->events.size() >= count;
        }
    }
}

std::vector<ProbeEvent> JackMidiProbe::events() {
    std::lock_guard lock(impl_->mutex);
    impl_->drain();
    return impl_->events;
}

std::vector<std::vector<uint8_t>> JackMidiProbe::messages() {
    std::vector<std::vector<uint8_t>> out;
    // events() returns a copy, so moving the bytes out leaves the probe's own list intact.
    for (auto& e : events())
        out.push_back(std::move(e.bytes));
    return out;
}

void JackMidiProbe::clear() {
    std::lock_guard lock(impl_->mutex);
    // Events still in the ring are forgotten too; otherwise they would show up after the clear.
    impl_->drain();
    impl_->events.clear();
}

uint32_t JackMidiProbe::bufferSize() const {
    return isOpen() ? jack_get_buffer_size(impl_->client) : 0;
}

uint32_t JackMidiProbe::sampleRate() const {
    return isOpen() ? jack_get_sample_rate(impl_->client) : 0;
}

std::string privateServerName(const std::string& role) {
    return std::string(KORVANE_JACK_SERVER_NAME) + "-" + role;
}

// Opening a client is the test. A "no" takes at least 600 ms, because the pause also follows the
// third attempt.
bool jackServerRuns(const std::string& name) {
    // A loaded server can fail one client's open now and then: asked three times.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (jack_client_t* c = openClient("korvane-check", name)) {
            jack_client_close(c);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

JackLateClient::JackLateClient(const std::string& name, std::chrono::milliseconds lateness)
    : lateness_(lateness) {
    client_ = openClient(name.c_str(), {});
    if (client_ == nullptr) return;
    // JACK keeps `this` for the callback, so the object has to stay at its address until its
    // destructor deactivates the client.
    jack_set_process_callback(client_, &JackLateClient::process, this);
    if (jack_activate(client_) != 0) {
        jack_client_close(client_);
        client_ = nullptr;
    }
}

JackLateClient::~JackLateClient() {
    if (client_ == nullptr) return;
    jack_deactivate(client_);
    jack_client_close(client_);
}

int JackLateClient::process(uint32_t, void* self) {
    auto* c = static_cast<JackLateClient*>(self);
    // Sleeping here holds up the server's cycle on purpose. The flag is read each cycle, so it can
    // be switched while the client runs.
    if (c->late_.load()) std::this_thread::sleep_for(c->lateness_);
    return 0;
}

namespace {

// Runs the tests' script for JACK's table of servers with `args`.
void runPlacesScript(const std::vector<std::string>& args) {
    // Holds pointers into `args`, which has to outlive the spawn; the closing null marks the end
    // of the list.
    std::vector<const char*> argv{"bash", KORVANE_JACK_PLACES_SCRIPT};
    for (const auto& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, "bash", nullptr, nullptr, const_cast<char**>(argv.data()), environ) != 0)
        return;
    int status = 0;
    // Waits for the script to end, so that its work on the table is done before the caller starts
    // jackd again. The exit status is not used.
    waitpid(pid, &status, 0);
}

} // namespace

JackServerProcess::JackServerProcess(std::string name, uint32_t rate, uint32_t period)
    : name_(std::move(name)), rate_(rate), period_(period) {}

JackServerProcess::~JackServerProcess() {
    stop();
}

bool JackServerProcess::start(std::chrono::milliseconds timeout) {
    // jackd sometimes gives up at once when another server starts at the same moment.
    for (int attempt = 0; attempt < 3; ++attempt)
        if (startOnce(timeout)) return true;
    const std::string log = "/tmp/korvane-" + name_ + ".log";
    // Reads the file afresh on each call. Every start attempt truncates the log, so this gives the
    // latest attempt's words only.
    const auto said = [&log] {
        std::ifstream in(log);
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    };
    const bool tableFull = said().find("Too many servers already active") != std::string::npos;
    // Places left by test servers that no longer run are given back, and the start tried again.
    // (Not this server's own: jackd takes a place of its own name back at its start, so a full
    // table holds none. A server that ended keeps its place for its next start, or for the
    // fixture's next start: a place given back at once would have the layer under test take
    // the server started for that for its own server's return.)
    if (tableFull) {
        runPlacesScript({"give-back-dead"});
        if (startOnce(timeout)) return true;
    }
    // Why, for the test's output: jackd's own words.
    std::fprintf(stderr, "jackd -n %s did not start; %s says:\n%s\n", name_.c_str(), log.c_str(),
                 said().c_str());
    if (tableFull)
        std::fprintf(stderr,
                     "JACK's table of servers (8 places for the machine) is full, with servers "
                     "that still run (tests/support/jack_places.sh).\n");
    return false;
}

bool JackServerProcess::startOnce(std::chrono::milliseconds timeout) {
    if (running()) return true;
    // Named variables, because argv below points into them until the spawn.
    const std::string r = std::to_string(rate_), p = std::to_string(period_);
    // A generous client timeout: on a loaded test machine jackd would otherwise drop clients
    // that miss a cycle.
    // KORVANE_JACKD_REALTIME=1 runs it real-time (-R), as a user's server usually is.
    const char* realtime = std::getenv("KORVANE_JACKD_REALTIME") &&
                                   std::string(std::getenv("KORVANE_JACKD_REALTIME")) == "1"
                               ? "-R"
                               : "--no-realtime";
    // Everything after "-d dummy" goes to the driver: a rate of 48000 and a period of 256 end the
    // line with "-r 48000 -p 256".
    const char* argv[] = {"jackd", realtime, "-t",      "5000", "-n",      name_.c_str(), "-d",
                          "dummy", "-r",     r.c_str(), "-p",   p.c_str(), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    const std::string log = "/tmp/korvane-" + name_ + ".log"; // jackd's own messages
    posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Has to follow the opening of descriptor 1, so that error output lands in the same log.
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    const int rc = posix_spawnp(&pid_, "jackd", &files, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) {
        // After a failed spawn the pid's content is unspecified, and the other methods take a
        // positive value for a live child.
        pid_ = -1;
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        // One failed check takes 600 ms or more, so the wait can run past the timeout by about
        // that much.
        if (jackServerRuns(name_)) return true;
        int status = 0;
        // jackd has exited by itself and is now reaped. Its pid may be reused, so it is forgotten,
        // and start() can try again at once.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Still not answering in time: the child is ended, so that the next attempt does not meet it.
    stop();
    return false;
}

void JackServerProcess::pause() {
    // The test for a positive pid matters: kill() with 0 or -1 would signal a whole group of
    // processes or more.
    if (pid_ > 0) kill(pid_, SIGSTOP);
}

void JackServerProcess::resume() {
    if (pid_ > 0) kill(pid_, SIGCONT);
}

// Asks jackd to end and, after ten seconds, kills it. A paused server does not act on SIGTERM
// until it is resumed, so stopping one takes the full ten seconds.
void JackServerProcess::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            // Blocks until the killed child is reaped, so no zombie remains.
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Makes a second stop() do nothing and lets start() spawn a new server.
    pid_ = -1;
}

} // namespace korvane::test
