/*
 * Runs our client on the JACK server: opens and replaces sessions, makes MIDI and audio ports, and
 * carries messages from each port's ring to JACK. A Session holds what JACK's callbacks touch; the
 * owner's thread makes the library calls and talks to the process callback through atomics. The
 * callbacks set flags, queue events and signal the wake; takeEvents() then hands the news to the
 * owner. Opening may run on a helper thread, whose result is adopted after a join. Once the server
 * dies, the session is set aside and its client is left alone.
 */
#include "midi_jack_client.h"

#include "midi_message.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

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
// Called by libjack on whichever thread hits the error, hence the lock. A later message replaces
// the earlier one, and a null text is kept as empty.
void keepJackMessage(const char* text) {
    std::lock_guard lock(libraryMessageMutex());
    libraryMessage() = text ? text : "";
}
void ignoreJackInfo(const char*) {}

// The handlers and the environment variable hold for the whole process, so they are set once,
// before the first client is opened.
void quietLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        setenv("JACK_NO_START_SERVER", "1", 1);
        jack_set_error_function(keepJackMessage);
        jack_set_info_function(ignoreJackInfo);
    });
}

// The swap leaves the store empty. Callers also take and discard the message before an operation,
// so that a reason quoted afterwards does not come from an earlier one.
std::string takeLibraryMessage() {
    std::lock_guard lock(libraryMessageMutex());
    std::string text;
    text.swap(libraryMessage());
    return text;
}

// Room for four cycles at 400,000 messages per second (a stick moved on both axes as fast as
// the window can take it), so that a late cycle of the server does not refuse messages; never
// less than 4096 and never more than 65536 (256 KB) for long periods.
std::size_t ringCapacity(uint32_t frames, uint32_t rate) {
    // An unknown rate counts as 48000. At that rate 1024 frames give 8534 messages per cycle,
    // rounded up, and a ring of 34136; 64 frames give 2136, raised to 4096; 2048 frames give
    // 68268, cut to 65536. The product is taken in size_t because 16384 frames would overflow 32
    // bits.
    if (rate == 0) rate = 48000;
    const std::size_t perCycle = (std::size_t{frames} * 400000 + rate - 1) / rate;
    return std::clamp<std::size_t>(4 * perCycle, 4096, 65536);
}

} // namespace

// Handed to the JACK callbacks as their argument, so it must outlive the active client. What
// crosses threads while the client runs is atomic or, for the connection list, under eventsMutex;
// port pointers are set before the atomic that lets the process callback use them.
struct JackClient::Session {
    jack_client_t* client = nullptr;
    MidiWake* wake = nullptr;
    std::atomic<bool> dead{false};
    std::atomic<bool> graphChanged{false};
    // True from the first to the last access of a process callback. Whoever takes a port away
    // clears that port's atomic first and then waits for this to be false.
    std::atomic<bool> inProcess{false};
    std::atomic<uint64_t> cycles{0};
    std::atomic<uint64_t> xruns{0};
    std::atomic<uint32_t> bufferSize{0};
    uint32_t sampleRate = 0;
    // The largest value means no limit of ours: writing then stops when the ring is empty or JACK
    // refuses a message.
    uint64_t messagesPerCycle = UINT64_MAX;
    std::array<JackPortSlot, kMaxPorts> slots;
    std::atomic<JackAudioSource*> audio{nullptr};
    jack_port_t* audioLeft = nullptr;
    jack_port_t* audioRight = nullptr;
    std::mutex eventsMutex; // the notification thread and the GUI thread
    // First port id, then second port id and whether they were connected. Ids are queued here and
    // turned into names in takeEvents(), outside the notification callback.
    std::vector<std::pair<jack_port_id_t, std::pair<jack_port_id_t, bool>>> connections;
};

namespace {
// Sessions whose server died: never freed, never touched again (see the header).
void bury(void* session, jack_client_t* client) {
    static std::mutex m;
    // Held through a pointer that is not deleted, so no destructor runs at exit, and a late
    // callback still finds its session's memory valid.
    static auto* graves = new std::vector<std::pair<void*, jack_client_t*>>;
    std::lock_guard lock(m);
    graves->emplace_back(session, client);
}

// PipeWire's JACK takes more messages into a port buffer than it then carries to the
// destination: there at most this many go into one cycle, the rest wait for the next. jackd
// refuses what does not fit by itself.
constexpr uint64_t kPipeWireMessagesPerCycle = 1024;

bool onPipeWire() {
    // Asked once and kept, since the loaded library does not change during the run.
    static const bool pipewire = std::strstr(jack_get_version_string(), "PipeWire") != nullptr;
    return pipewire;
}

// Moves messages from the ring to the port buffer in order, all at frame 0 of the cycle, until the
// ring is empty, the limit is reached or JACK refuses one.
void writeRing(JackPortSlot& slot, void* buffer, uint64_t limit) {
    uint32_t message = 0;
    uint64_t written = 0;
    while (written < limit && slot.ring->peek(message)) {
        uint8_t bytes[3];
        const std::size_t n = unpackShortMessage(message, bytes);
        // The message is popped after JACK has taken it, so a refused one stays first in the ring
        // for the next cycle. One that unpacks to no bytes is popped without a write, or it would
        // block those behind it.
        if (n != 0 && jack_midi_event_write(buffer, 0, bytes, n) != 0) break; // full: next cycle
        slot.ring->pop();
        ++written;
    }
    if (written) slot.delivered.fetch_add(written, std::memory_order_relaxed);
}
} // namespace

// The status is a set of bits, so several causes may apply: JackServerFailed with JackVersionError
// gives both texts joined by "; ". A status of zero gives an empty text.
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
    // JackFailure is the general bit that comes along with the specific ones, so it gets a text of
    // its own just when none of the table's bits is set.
    if (text.empty() && (status & JackFailure)) text = "the JACK operation failed";
    return text;
}

JackClient::~JackClient() {
    // Joined first, because destroying a joinable std::thread ends the program. A session the
    // thread has opened is adopted here and then closed by the next line.
    if (opener_.joinable()) takeUpOpener();
    closeSession();
}

bool JackClient::alive() const {
    // The acquire pairs with the release in onShutdown(). A dead session does not come back to
    // life; a new one has to replace it.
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

void JackClient::closeSession() {
    if (session_ == nullptr) return;
    // A dead session is set aside whole, with its client. A live one is deactivated and closed
    // before the delete, since the callbacks use the session until then.
    if (session_->dead.load(std::memory_order_acquire)) {
        bury(session_, session_->client);
    } else {
        jack_deactivate(session_->client);
        jack_client_close(session_->client);
        delete session_;
    }
    session_ = nullptr;
}

// Runs on the caller's thread or on the opener's, so it works through its arguments and leaves the
// members alone. Returns an activated session that the caller owns, or null with the reason in
// `error`.
JackClient::Session* JackClient::openSession(MidiWake& wake, std::string& error) {
    quietLibrary();
    takeLibraryMessage();
    jack_status_t status{};
    jack_client_t* c = jack_client_open(kJackClientName, JackNoStartServer, &status);
    if (c == nullptr) {
        error = "JACK: " + jackStatusText(status);
        if (const std::string said = takeLibraryMessage(); !said.empty())
            error += " (" + said + ")";
        return nullptr;
    }
    auto* s = new Session;
    s->client = c;
    s->wake = &wake;
    if (onPipeWire()) s->messagesPerCycle = kPipeWireMessagesPerCycle;
    // JACK wants callbacks set before activation. From jack_activate() on they may run at once, so
    // the session's client, wake and message limit are filled in above.
    jack_set_process_callback(c, &JackClient::onProcess, s);
    jack_on_info_shutdown(c, &JackClient::onShutdown, s);
    jack_set_port_registration_callback(c, &JackClient::onPortRegistration, s);
    jack_set_client_registration_callback(c, &JackClient::onClientRegistration, s);
    jack_set_port_connect_callback(c, &JackClient::onPortConnect, s);
    jack_set_buffer_size_callback(c, &JackClient::onBufferSize, s);
    jack_set_xrun_callback(c, &JackClient::onXrun, s);
    if (jack_activate(c) != 0) {
        error = "JACK: the client could not be activated";
        // The client goes before the session, because its callbacks hold the session's pointer.
        jack_client_close(c);
        delete s;
        return nullptr;
    }
    s->bufferSize.store(jack_get_buffer_size(c), std::memory_order_relaxed);
    s->sampleRate = jack_get_sample_rate(c);
    return s;
}

void JackClient::adopt(Session* s) {
    // The old session is closed or set aside before its pointer is overwritten. The number goes up
    // with each adoption, which tells ports of an earlier session from those of this one.
    closeSession();
    session_ = s;
    ++sessionNumber_;
    lastError_.clear();
}

// The blocking way to a session: true when one is alive on return. It waits for an early attempt,
// but not for one started by retry(), and in that case leaves lastError_ as it was.
bool JackClient::open() {
    if (alive()) return true;
    // The start's own attempt: its answer is this one's.
    if (opener_.joinable() && openerEarly_) return takeUpOpener();
    if (opener_.joinable()) return false; // a background attempt is under way
    tried_ = true;
    lastTry_ = std::chrono::steady_clock::now();
    Session* s = openSession(wake_, lastError_);
    if (s == nullptr) return false;
    adopt(s);
    return true;
}

void JackClient::openEarly() {
    if (alive() || opener_.joinable()) return;
    // Counts as a try, so the interval in retry() is measured from here as well.
    tried_ = true;
    lastTry_ = std::chrono::steady_clock::now();
    startOpener();
    openerEarly_ = true;
}

bool JackClient::takeUpOpener() {
    // Needs a joinable opener_. The join makes opened_ and openerError_ complete for this thread
    // to read, and leaves opener_ free for another attempt.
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
    // Cleared before the thread exists, so that a finished earlier attempt is not taken for this
    // one. Callers make sure opener_ is not joinable: assigning over a running std::thread ends
    // the program.
    openerDone_.store(false, std::memory_order_relaxed);
    opener_ = std::thread([this] {
        opened_ = openSession(wake_, openerError_);
        // Set after opened_ and openerError_ are written, and before the wake, so the woken thread
        // finds the attempt finished.
        openerDone_.store(true, std::memory_order_release);
        wake_.signal();
    });
}

// Does not wait for the server: it starts an attempt and returns false, and a later call, prompted
// by the wake, takes up the result and returns true. A finished attempt that failed falls through
// to the interval test.
bool JackClient::retry(std::chrono::milliseconds interval) {
    if (alive()) return true;
    if (opener_.joinable()) {
        if (!openerDone_.load(std::memory_order_acquire)) return false;
        if (takeUpOpener()) return true;
    }
    const auto now = std::chrono::steady_clock::now();
    // Measured from the start of the last try: with an interval of 2000 ms, a call 500 ms after it
    // returns false and one after 2000 ms starts the next. The first try does not wait.
    if (tried_ && now - lastTry_ < interval) return false;
    tried_ = true;
    lastTry_ = now;
    // Opening and activating a client takes a server round trip and a few cycles: done on a
    // thread of its own, so that the GUI thread goes on; the wake tells when it is done.
    startOpener();
    return false;
}

std::vector<std::string> JackClient::destinations() const {
    std::vector<std::string> out;
    if (!alive()) return out;
    const char** ports =
        jack_get_ports(session_->client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
    if (ports == nullptr) return out;
    // The name is asked of the client, as the server may have changed it to make it unique. With
    // the colon, "abc:" leaves out our own ports but not those of a client called "abc-01".
    const std::string own = std::string(jack_get_client_name(session_->client)) + ":";
    for (const char** p = ports; *p != nullptr; ++p)
        if (std::string_view(*p).substr(0, own.size()) != own) out.emplace_back(*p);
    jack_free(ports);
    return out;
}

bool JackClient::hasPort(const std::string& fullName) const {
    return alive() && jack_port_by_name(session_->client, fullName.c_str()) != nullptr;
}

uint64_t JackClient::portIdentity(const std::string& fullName) const {
    // Zero stands for no server or no port of that name.
    if (!alive()) return 0;
    const jack_port_t* port = jack_port_by_name(session_->client, fullName.c_str());
    return port ? jack_port_uuid(port) : 0;
}

bool JackClient::connect(const std::string& source, const std::string& destination) {
    if (!alive()) return false;
    takeLibraryMessage();
    const int r = jack_connect(session_->client, source.c_str(), destination.c_str());
    // EEXIST means the two ports are already connected, which is what was asked for.
    if (r == 0 || r == EEXIST) return true;
    lastError_ = "JACK refused to connect " + source + " to " + destination;
    if (const std::string said = takeLibraryMessage(); !said.empty())
        lastError_ += " (" + said + ")";
    return false;
}

bool JackClient::isConnected(const std::string& source, const std::string& destination) const {
    if (!alive()) return false;
    const jack_port_t* port = jack_port_by_name(session_->client, source.c_str());
    return port != nullptr && jack_port_connected_to(port, destination.c_str()) > 0;
}

// Gives out a slot of the current session, or null with lastError_ set. A registered idle port is
// preferred to an empty slot and keeps its own name, so callers must use `fullName`, not the name
// they asked for.
JackPortSlot* JackClient::addPort(const std::string& portName, std::string& fullName) {
    if (!alive()) {
        lastError_ = "JACK: the server is not running";
        return nullptr;
    }
    // A port made earlier and now idle is used again: it keeps its name, and other clients
    // never see a port of that name go and come back.
    JackPortSlot* slot = nullptr;
    for (auto& s : session_->slots)
        if (!s.active.load(std::memory_order_acquire) && s.port != nullptr) {
            slot = &s;
            break;
        }
    if (slot == nullptr)
        for (auto& s : session_->slots)
            if (s.port == nullptr) {
                slot = &s;
                break;
            }
    if (slot == nullptr) {
        lastError_ = "JACK: too many open outputs";
        return nullptr;
    }
    if (slot->port == nullptr) {
        takeLibraryMessage();
        // If a name is refused, numbered ones follow: "out", "out_2", "out_3", up to kMaxPorts
        // tries.
        for (int k = 1; slot->port == nullptr && k <= static_cast<int>(kMaxPorts); ++k) {
            const std::string name = k == 1 ? portName : portName + "_" + std::to_string(k);
            slot->port = jack_port_register(session_->client, name.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                            JackPortIsOutput, 0);
        }
        if (slot->port == nullptr) {
            lastError_ = "JACK: the output port could not be made";
            if (const std::string said = takeLibraryMessage(); !said.empty())
                lastError_ += " (" + said + ")";
            return nullptr;
        }
        // Sized for the period in force now; the ring stays with the port when it is used again.
        slot->ring = std::make_unique<MidiRing>(ringCapacity(bufferSize(), sampleRate()));
    }
    fullName = jack_port_name(slot->port);
    slot->ring->discardAll();
    slot->staleBefore.store(slot->ring->pushed(), std::memory_order_relaxed);
    // A port starts as Lost: the process callback discards what is pushed until the mode is
    // changed.
    slot->mode.store(JackPortSlot::Lost, std::memory_order_relaxed);
    slot->delivered.store(0, std::memory_order_relaxed);
    slot->dropped.store(0, std::memory_order_relaxed);
    slot->lastMode = JackPortSlot::Lost;
    slot->connectedCycles = 0;
    // Last, because the process callback skips inactive slots: once it sees this flag, the ring,
    // mode and counters above are ready.
    slot->active.store(true, std::memory_order_seq_cst);
    return slot;
}

void JackClient::removePort(JackPortSlot* slot) {
    if (slot == nullptr) return;
    // The slot may come from an earlier session that died. It is looked up by address, and the
    // library is called just for a slot of the current, living session.
    Session* owner = nullptr;
    if (session_ != nullptr)
        for (auto& s : session_->slots)
            if (&s == slot) owner = session_;
    // The flag is cleared before inProcess is read, while the callback sets inProcess before it
    // reads the flag. With both sequentially consistent, either the callback skips this slot or
    // the loop below waits for it, so the ring is not discarded from two threads at once.
    slot->active.store(false, std::memory_order_seq_cst);
    if (owner == nullptr || !alive()) return; // a dead session stays as it is
    while (owner->inProcess.load(std::memory_order_seq_cst))
        std::this_thread::yield();
    // The port stays registered, idle and without connections, for the next open.
    jack_port_disconnect(owner->client, slot->port);
    slot->ring->discardAll();
}

// Gives the process callback time to send what is queued, for example before a close. It removes
// nothing itself, and messages may remain when it gives up.
void JackClient::drain(JackPortSlot* slot, unsigned cycles) {
    if (slot == nullptr || !alive() || !slot->ring) return;
    const uint32_t rate = sampleRate() ? sampleRate() : 48000;
    const auto period = std::chrono::microseconds(uint64_t{bufferSize()} * 1000000 / rate);
    // The time limit ends the wait when the server lives but runs no cycles. For 4 cycles of 1024
    // frames at 48000 it is 5 × 21333 µs plus 20 ms, about 127 ms.
    const auto deadline =
        std::chrono::steady_clock::now() + period * (cycles + 1) + std::chrono::milliseconds(20);
    const uint64_t start = this->cycles();
    while (alive() && slot->ring->size() > 0 && this->cycles() < start + cycles &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

bool JackClient::addAudioPorts(const std::string& left, const std::string& right,
                               JackAudioSource* source, AudioPorts& made) {
    if (!alive()) {
        lastError_ = "JACK: the server is not running";
        return false;
    }
    // One pair per session: a left port that is set marks it as taken until removeAudioPorts().
    if (session_->audioLeft != nullptr) {
        lastError_ = "JACK: the audio ports are in use";
        return false;
    }
    takeLibraryMessage();
    jack_client_t* c = session_->client;
    jack_port_t* l =
        jack_port_register(c, left.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    jack_port_t* r =
        l ? jack_port_register(c, right.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0)
          : nullptr;
    if (r == nullptr) {
        // Both ports or neither: a lone left port is taken back.
        if (l != nullptr) jack_port_unregister(c, l);
        lastError_ = "JACK: the audio ports could not be made";
        if (const std::string said = takeLibraryMessage(); !said.empty())
            lastError_ += " (" + said + ")";
        return false;
    }
    session_->audioLeft = l;
    session_->audioRight = r;
    // Stored after both port pointers, because the process callback reads them as soon as it sees
    // a source. From here on `source` may be rendered from JACK's thread, and must stay valid
    // until removeAudioPorts() returns.
    session_->audio.store(source, std::memory_order_seq_cst);
    made = AudioPorts{jack_port_name(l), jack_port_name(r), 0};
    const char** playback =
        jack_get_ports(c, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
    if (playback != nullptr) {
        const std::string ours[] = {made.left, made.right};
        // The list ends with a null, so a single playback port gets the left channel alone. A
        // refused connection does not fail the call; playbackConnections tells how many were made,
        // 0 to 2.
        for (int i = 0; i < 2 && playback[i] != nullptr; ++i)
            if (connect(ours[i], playback[i])) ++made.playbackConnections;
        jack_free(playback);
    }
    return true;
}

void JackClient::removeAudioPorts() {
    if (session_ == nullptr || session_->audioLeft == nullptr) return;
    // Same order as in removePort(): take the source away, wait for a running callback to end,
    // then unregister. Otherwise the callback could render into ports that are gone.
    session_->audio.store(nullptr, std::memory_order_seq_cst);
    if (alive()) { // a dead session stays as it is
        while (session_->inProcess.load(std::memory_order_seq_cst))
            std::this_thread::yield();
        jack_port_unregister(session_->client, session_->audioLeft);
        jack_port_unregister(session_->client, session_->audioRight);
    }
    session_->audioLeft = session_->audioRight = nullptr;
}

JackClient::Events JackClient::takeEvents() {
    Events e;
    if (session_ == nullptr) return e;
    // Reported on each call until another session takes over, whereas graphChanged is cleared by
    // being read.
    e.serverGone = session_->dead.load(std::memory_order_acquire);
    e.graphChanged = session_->graphChanged.exchange(false, std::memory_order_acq_rel);
    // Turning ids into names needs the client, which must be left alone once its server is gone.
    if (e.serverGone) return e;
    std::vector<std::pair<jack_port_id_t, std::pair<jack_port_id_t, bool>>> raw;
    {
        std::lock_guard lock(session_->eventsMutex);
        // Swapped out under the lock, so the notification thread is not held up while the names
        // are looked up.
        raw.swap(session_->connections);
    }
    for (const auto& [a, rest] : raw) {
        jack_port_t* pa = jack_port_by_id(session_->client, a);
        jack_port_t* pb = jack_port_by_id(session_->client, rest.first);
        JackConnectionEvent ev;
        // A port may have vanished since the event was queued; its name then stays empty.
        if (pa) ev.source = jack_port_name(pa);
        if (pb) ev.destination = jack_port_name(pb);
        ev.connected = rest.second;
        e.connections.push_back(std::move(ev));
    }
    if (!raw.empty()) e.graphChanged = true;
    return e;
}

// Runs on JACK's real-time thread once per cycle and must not block: it takes no lock and shares
// state through atomics and the rings.
int JackClient::onProcess(jack_nframes_t frames, void* p) {
    auto* s = static_cast<Session*>(p);
    s->inProcess.store(true, std::memory_order_seq_cst);
    bool wake = false;
    for (auto& slot : s->slots) {
        if (!slot.active.load(std::memory_order_seq_cst)) continue;
        void* buffer = jack_port_get_buffer(slot.port, frames);
        // Needed in each cycle, even with nothing to send, since a port buffer does not start out
        // empty.
        jack_midi_clear_buffer(buffer);
        int mode = slot.mode.load(std::memory_order_acquire);
        // Messages pushed before the staleBefore mark are out of date; they are counted as dropped
        // whatever the mode.
        if (const std::size_t n =
                slot.ring->discardBefore(slot.staleBefore.load(std::memory_order_acquire)))
            slot.dropped.fetch_add(n, std::memory_order_relaxed);
        if (mode != slot.lastMode) {
            slot.connectedCycles = 0;
            slot.unconnectedCycles = 0;
            slot.lastMode = mode;
        }
        // Free sends whether or not anything is connected.
        if (mode == JackPortSlot::Free) {
            writeRing(slot, buffer, s->messagesPerCycle);
            continue;
        }
        const bool connected = mode != JackPortSlot::Lost && jack_port_connected(slot.port) > 0;
        if (mode == JackPortSlot::Hold) {
            // Hold keeps messages in the ring until the port has been connected for kSettleCycles
            // cycles in a row; one unconnected cycle starts the count again. The exchange fails if
            // the owner has changed the mode meanwhile, so the owner's change stands.
            slot.connectedCycles = connected ? slot.connectedCycles + 1 : 0;
            if (slot.connectedCycles >= kSettleCycles &&
                slot.mode.compare_exchange_strong(mode, JackPortSlot::Deliver)) {
                // Noted here, so the next cycle does not take our own change for a new mode and
                // reset the counters.
                slot.lastMode = JackPortSlot::Deliver;
                writeRing(slot, buffer, s->messagesPerCycle);
                wake = true;
            }
        } else if (mode == JackPortSlot::Deliver && connected) {
            slot.unconnectedCycles = 0;
            writeRing(slot, buffer, s->messagesPerCycle);
        } else if (mode == JackPortSlot::Deliver && ++slot.unconnectedCycles < kLostCycles) {
            // Some servers show a connection as gone for a cycle while it stays: the messages
            // wait for the next cycle instead of going nowhere.
        } else {
            // Reached when the mode is Lost, or when Deliver has gone kLostCycles cycles without a
            // connection: were that 3, two would be waited out and the third would end here. The
            // wake is signalled on the change, not on later Lost cycles.
            if (mode == JackPortSlot::Deliver &&
                slot.mode.compare_exchange_strong(mode, JackPortSlot::Lost)) {
                slot.lastMode = JackPortSlot::Lost;
                wake = true;
            }
            // Emptied in each Lost cycle, so that old messages do not pile up and burst out on
            // reconnection.
            if (const std::size_t n = slot.ring->discardAll())
                slot.dropped.fetch_add(n, std::memory_order_relaxed);
        }
    }
    if (JackAudioSource* audio = s->audio.load(std::memory_order_seq_cst))
        audio->render(frames, static_cast<float*>(jack_port_get_buffer(s->audioLeft, frames)),
                      static_cast<float*>(jack_port_get_buffer(s->audioRight, frames)));
    // Counted after the work, so a thread that sees the new number also sees what this cycle did.
    s->cycles.fetch_add(1, std::memory_order_acq_rel);
    s->inProcess.store(false, std::memory_order_seq_cst);
    if (wake) s->wake->signal();
    return 0;
}

void JackClient::onShutdown(jack_status_t, const char*, void* p) {
    auto* s = static_cast<Session*>(p);
    // Sets the flag before the wake, so the woken thread finds alive() false. Cleaning up is left
    // to that thread; no library call is made here.
    s->dead.store(true, std::memory_order_release);
    s->wake->signal();
}

void JackClient::onPortRegistration(jack_port_id_t, int, void* p) {
    auto* s = static_cast<Session*>(p);
    // A flag, not a list: many registrations before the next takeEvents() make one refresh.
    s->graphChanged.store(true, std::memory_order_release);
    s->wake->signal();
}

void JackClient::onClientRegistration(const char*, int, void* p) {
    auto* s = static_cast<Session*>(p);
    s->graphChanged.store(true, std::memory_order_release);
    s->wake->signal();
}

void JackClient::onPortConnect(jack_port_id_t a, jack_port_id_t b, int connect, void* p) {
    auto* s = static_cast<Session*>(p);
    {
        std::lock_guard lock(s->eventsMutex);
        // Queued in order, so a disconnect followed by a connect is reported as such.
        s->connections.push_back({a, {b, connect != 0}});
    }
    s->wake->signal();
}

int JackClient::onBufferSize(jack_nframes_t frames, void* p) {
    auto* s = static_cast<Session*>(p);
    // Applies to drain() and to rings made from now on; existing rings keep their capacity.
    s->bufferSize.store(frames, std::memory_order_relaxed);
    return 0;
}

int JackClient::onXrun(void* p) {
    static_cast<Session*>(p)->xruns.fetch_add(1, std::memory_order_relaxed);
    return 0;
}
