// SPDX-License-Identifier: GPL-3.0-or-later
// Our JACK client's sessions: opening one (on this thread or on one of its own), taking it up,
// opening another when the server died, and burying a session whose server is gone.
#include "midi_jack_session.h"

#include <cstdlib>
#include <cstring>

namespace {

// libjack's own messages: kept (the last one) for the reason of a failure, never printed.
std::mutex& libraryMessageMutex() {
    static std::mutex m;
    return m;
}
std::string& libraryMessage() {
    static std::string text;
    return text;
}
void keepJackMessage(const char* text) {
    std::lock_guard lock(libraryMessageMutex());
    libraryMessage() = text ? text : "";
}
void ignoreJackInfo(const char*) {}

void quietLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        setenv("JACK_NO_START_SERVER", "1", 1);
        jack_set_error_function(keepJackMessage);
        jack_set_info_function(ignoreJackInfo);
    });
}

// A session whose server died, kept as it is.
struct Grave {
    void* session;
    jack_client_t* client;
};

// Sessions whose server died: never freed, never touched again (see the header).
void bury(void* session, jack_client_t* client) {
    static std::mutex m;
    static auto* graves = new std::vector<Grave>;
    std::lock_guard lock(m);
    graves->push_back({session, client});
}

// The workers of buried sessions. Opening a client after a server died makes libjack map its
// shared memory again, under the feet of a request such a worker may still be making on the dead
// client (one that sleeps a period of that server, or a connect that fails): a new client is
// opened only once they have ended.
std::mutex leftWorkersMutex;
std::vector<JackWorker*> leftWorkers;

void rememberLeftWorker(JackWorker& worker) {
    std::lock_guard lock(leftWorkersMutex);
    leftWorkers.push_back(&worker);
}

void waitForLeftWorkers() {
    std::vector<JackWorker*> left;
    {
        std::lock_guard lock(leftWorkersMutex);
        left.swap(leftWorkers);
    }
    for (JackWorker* w : left)
        w->waitUntilEnded();
}

// PipeWire's JACK takes more messages into a port buffer than it then carries to the
// destination: there at most this many go into one cycle, the rest wait for the next. jackd
// refuses what does not fit by itself.
constexpr uint64_t kPipeWireMessagesPerCycle = 1024;

bool onPipeWire() {
    static const bool pipewire = std::strstr(jack_get_version_string(), "PipeWire") != nullptr;
    return pipewire;
}

} // namespace

std::string takeJackLibraryMessage() {
    std::lock_guard lock(libraryMessageMutex());
    std::string text;
    text.swap(libraryMessage());
    return text;
}

std::string jackStatusText(jack_status_t status) {
    struct Bit {
        int bit;
        const char* text;
    };
    static constexpr Bit bits[] = {
        {JackServerFailed, "the JACK server is not running or cannot be reached"},
        {JackServerError, "the JACK server did not answer properly"},
        {JackNameNotUnique, "the client name is taken"},
        {JackInitFailure, "the client could not be initialised"},
        {JackShmFailure, "JACK's shared memory cannot be used"},
        {JackVersionError, "the JACK library and server versions do not match"},
        {JackNoSuchClient, "no such JACK client"},
        {JackLoadFailure, "an internal client could not be loaded"},
        {JackInvalidOption, "an option is not supported"},
        {JackBackendError, "the JACK back end failed"},
        {JackClientZombie, "the JACK server dropped the client"},
    };
    std::string text;
    for (const auto& b : bits)
        if (status & b.bit) text += (text.empty() ? "" : "; ") + std::string(b.text);
    if (text.empty() && (status & JackFailure)) text = "the JACK operation failed";
    return text;
}

JackClient::~JackClient() {
    if (opener_.joinable()) takeUpOpener();
    closeSession();
}

bool JackClient::alive() const {
    return session_ != nullptr && !session_->dead.load(std::memory_order_acquire);
}

uint32_t JackClient::bufferSize() const {
    return session_ ? session_->bufferSize.load(std::memory_order_relaxed) : 0;
}
uint32_t JackClient::sampleRate() const {
    return session_ ? session_->sampleRate : 0;
}
uint64_t JackClient::cycles() const {
    return session_ ? session_->cycles.load(std::memory_order_acquire) : 0;
}
uint64_t JackClient::xruns() const {
    return session_ ? session_->xruns.load(std::memory_order_relaxed) : 0;
}

void JackClient::leaveDeadWorker() {
    if (session_ == nullptr || !session_->dead.load(std::memory_order_acquire)) return;
    session_->worker.leave();
    rememberLeftWorker(session_->worker);
}

void JackClient::closeSession() {
    if (session_ == nullptr) return;
    if (session_->dead.load(std::memory_order_acquire)) {
        // Its worker ends on its own (a request it is making may sleep for a period of the
        // server that died): the session is never freed, nor is the worker in it.
        leaveDeadWorker();
        bury(session_, session_->client);
    } else {
        // Its requests end first: none may run on a client that is closing.
        session_->worker.stop();
        jack_deactivate(session_->client);
        jack_client_close(session_->client);
        delete session_;
    }
    session_ = nullptr;
}

JackClient::Session* JackClient::openSession(MidiWake& wake, std::string& error) {
    waitForLeftWorkers();
    quietLibrary();
    takeJackLibraryMessage();
    jack_status_t status{};
    jack_client_t* c = jack_client_open(kJackClientName, JackNoStartServer, &status);
    if (c == nullptr) {
        error = "JACK: " + jackStatusText(status);
        if (const std::string said = takeJackLibraryMessage(); !said.empty())
            error += " (" + said + ")";
        return nullptr;
    }
    auto* s = new Session;
    s->client = c;
    s->wake = &wake;
    if (onPipeWire()) s->messagesPerCycle = kPipeWireMessagesPerCycle;
    jack_set_process_callback(c, &JackClient::onProcess, s);
    jack_on_info_shutdown(c, &JackClient::onShutdown, s);
    jack_set_port_registration_callback(c, &JackClient::onPortRegistration, s);
    jack_set_client_registration_callback(c, &JackClient::onClientRegistration, s);
    jack_set_port_connect_callback(c, &JackClient::onPortConnect, s);
    jack_set_buffer_size_callback(c, &JackClient::onBufferSize, s);
    jack_set_xrun_callback(c, &JackClient::onXrun, s);
    if (jack_activate(c) != 0) {
        error = "JACK: the client could not be activated";
        s->worker.stop();
        jack_client_close(c);
        delete s;
        return nullptr;
    }
    s->bufferSize.store(jack_get_buffer_size(c), std::memory_order_relaxed);
    s->sampleRate = jack_get_sample_rate(c);
    return s;
}

void JackClient::adopt(Session* s) {
    closeSession();
    session_ = s;
    view_.clear();
    viewAfter_ = 0;
    ++sessionNumber_;
    lastError_.clear();
}

bool JackClient::open() {
    if (alive()) return true;
    // The start's own attempt: its answer is this one's.
    if (opener_.joinable() && openerEarly_) return takeUpOpener();
    if (opener_.joinable()) return false; // a background attempt is under way
    tried_ = true;
    lastTry_ = std::chrono::steady_clock::now();
    leaveDeadWorker();
    Session* s = openSession(wake_, lastError_);
    if (s == nullptr) return false;
    adopt(s);
    return true;
}

void JackClient::openEarly() {
    if (alive() || opener_.joinable()) return;
    tried_ = true;
    lastTry_ = std::chrono::steady_clock::now();
    startOpener();
    openerEarly_ = true;
}

bool JackClient::takeUpOpener() {
    opener_.join();
    openerEarly_ = false;
    if (opened_ == nullptr) {
        lastError_ = openerError_;
        return false;
    }
    adopt(opened_);
    opened_ = nullptr;
    return true;
}

void JackClient::startOpener() {
    // Here, not on the thread: setenv while another thread reads the environment (Qt starting
    // up does) is a race in the C library.
    quietLibrary();
    // The session the new one replaces may be dead with its worker still at work: the new
    // client is opened once that worker has ended (openSession).
    leaveDeadWorker();
    openerDone_.store(false, std::memory_order_relaxed);
    opener_ = std::thread([this] {
        opened_ = openSession(wake_, openerError_);
        openerDone_.store(true, std::memory_order_release);
        wake_.signal();
    });
}

bool JackClient::retry(std::chrono::milliseconds interval) {
    if (alive()) return true;
    if (opener_.joinable()) {
        if (!openerDone_.load(std::memory_order_acquire)) return false;
        if (takeUpOpener()) return true;
    }
    const auto now = std::chrono::steady_clock::now();
    if (tried_ && now - lastTry_ < interval) return false;
    tried_ = true;
    lastTry_ = now;
    // Opening and activating a client takes a server round trip and a few cycles: done on a
    // thread of its own, so that the GUI thread goes on; the wake tells when it is done.
    startOpener();
    return false;
}
