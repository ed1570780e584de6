/*
 * Sends MIDI messages to one destination through RtMidi, over JACK or ALSA, and reports the
 * outcome as MMRESULT codes. A send first runs check(), which restores a lost output or connection
 * where it can; under JACK it then waits for room in RtMidi's ring and afterwards notes the bytes
 * as in flight. RtMidi's errors come both as exceptions and through a callback that sets failed_,
 * so that flag is cleared before an operation and read after it. JACK decisions rest on the
 * counters of the JackWatch passed in, which must outlive the port.
 */
#include "midi_rtmidi_port.h"

#include "midi_console.h"
#include "midi_graveyard.h"
#include "midi_jack_watch.h"
#include "midi_names.h"

#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// RtMidi's JACK output keeps messages in a 16 KiB ring that its process callback empties once
// per cycle, and it spins while the ring is full. We never let that happen: at most this many
// bytes (with RtMidi's 4-byte length prefix each) may be waiting for the next cycles.
constexpr std::size_t kJackBytesInFlight = 4096;
constexpr std::size_t kJackPrefix = sizeof(int);
// Bytes written during cycle c have surely been taken once the watch has seen cycle c + 3.
constexpr uint64_t kCyclesToDrain = 3;
// How long a send may wait for JACK to take earlier messages before it gives up.
constexpr auto kJackWaitLimit = 100ms;
// Passed to JackWatch::ensure(). The time of the last try is kept in the watch, so ports that
// share a watch also share this pause.
constexpr auto kJackRetryInterval = 500ms;
// Between two looks at the ALSA port list, sends rely on the last result, so a vanished
// destination can go unnoticed for this long.
constexpr auto kAlsaCheckInterval = 500ms;

// Once this callback is installed, RtMidi calls it instead of throwing. Errors from the RtMidiOut
// constructor come earlier and still arrive as exceptions.
void rtMidiError(RtMidiError::Type type, const std::string& text, void* self) {
    static_cast<RtMidiPort*>(self)->recordError(static_cast<int>(type), text);
}

bool isWarning(int type) {
    return type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING;
}

RtMidi::Api rtApi(MidiApiKind api) {
    return api == MidiApiKind::Jack ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA;
}

// Index of `name` in RtMidi's own list of `out`; ALSA names are compared without their numbers.
bool findPort(RtMidiOut& out, MidiApiKind api, const std::string& name, unsigned& index) {
    // The first match wins if two ALSA names become equal without their numbers. `index` is
    // written only on success and holds only as long as the port list doesn't change.
    const std::string wanted = api == MidiApiKind::Alsa ? withoutAlsaNumbers(name) : name;
    const unsigned n = out.getPortCount();
    for (unsigned i = 0; i < n; ++i) {
        std::string got = out.getPortName(i);
        if (api == MidiApiKind::Alsa) got = withoutAlsaNumbers(got);
        if (got == wanted) {
            index = i;
            return true;
        }
    }
    return false;
}

} // namespace

RtMidiPort::RtMidiPort(MidiDestination destination, JackWatch& watch)
    : destination_(std::move(destination)), watch_(watch) {}

RtMidiPort::~RtMidiPort() {
    // Needs the watch, so that a JACK output whose server has gone takes the burial path in
    // dropOutput().
    dropOutput(destination_.api == MidiApiKind::Jack && !watch_.alive());
}

void RtMidiPort::recordError(int type, const std::string& text) {
    lastError_ = text;
    // A warning leaves its text in lastError_ but doesn't make the running operation fail.
    if (!isWarning(type)) {
        failed_ = true;
        failedType_ = type;
    }
}

void RtMidiPort::dropOutput(bool serverDead) {
    connected_ = false;
    if (!out_) return;
    if (serverDead)
        buryDeadJackOutput(std::move(out_));
    else
        out_.reset();
}

MMRESULT RtMidiPort::open() {
    if (destination_.api == MidiApiKind::Jack) {
        if (!watch_.alive()) return MIDIERR_NOJACK;
        // The counters are read before the port lookup, so a change that comes in between shows up
        // as a difference at the next checkJack().
        seenSession_ = watch_.session();
        seenGraph_ = watch_.graphChanges();
        if (!destination_.isVirtual && !watch_.hasPort(destination_.fullName))
            return MIDIERR_NOTREADY;
    }
    return connect();
}

MMRESULT RtMidiPort::connect() {
    // A reopened watch counts cycles from 0 again. An old entry from cycle 50000 would otherwise
    // count as waiting until cycle 50003.
    flights_ = {};
    RtMidiConsoleCapture console;
    try {
        if (!out_) {
            failed_ = false;
            // Built in a local first, so out_ stays empty if the constructor throws and never
            // holds an output without its error callback.
            auto out = std::make_unique<RtMidiOut>(rtApi(destination_.api), kMidiClientName);
            out->setErrorCallback(&rtMidiError, this);
            out_ = std::move(out);
        } else {
            out_->closePort();
        }
        const MMRESULT r = openOn(*out_);
        connected_ = r == MMSYSERR_NOERROR;
        // A failed virtual port starts afresh next time. For a chosen destination the output is
        // kept, so later checks can search or connect with it.
        if (!connected_ && destination_.isVirtual) out_.reset();
        return r;
    } catch (const RtMidiError& e) {
        // RtMidiError derives from std::exception, so its handler has to come first to get its own
        // result codes.
        lastError_ = e.getMessage();
        out_.reset();
        connected_ = false;
        if (destination_.api == MidiApiKind::Jack) return MIDIERR_NOJACK;
        return MMSYSERR_NODRIVER;
    } catch (const std::exception& e) {
        lastError_ = e.what();
        out_.reset();
        connected_ = false;
        return MMSYSERR_ERROR;
    }
}

MMRESULT RtMidiPort::openOn(RtMidiOut& out) {
    failed_ = false;
    if (destination_.api == MidiApiKind::Jack) return openOnJack(out);
    if (destination_.isVirtual) {
        out.openVirtualPort(kMidiPortName);
        return failed_ ? MMSYSERR_ALLOCATED : MMSYSERR_NOERROR;
    }
    unsigned index = 0;
    if (failed_) return MMSYSERR_NODRIVER;
    // openPort() takes an index, so the name is looked up right before the call.
    if (!findPort(out, destination_.api, destination_.fullName, index)) return MIDIERR_NOTREADY;
    out.openPort(index, kMidiPortName);
    // With the callback installed openPort() reports failure without throwing, hence both tests.
    if (failed_ || !out.isPortOpen()) return MMSYSERR_ALLOCATED;
    return MMSYSERR_NOERROR;
}

// Under JACK our port is made under a name of this process alone, so that we know which one is
// ours even while other programs make "Korvane" ports; then it is renamed and, for a chosen
// destination, connected by name (RtMidi's own numbering could shift under us meanwhile).
MMRESULT RtMidiPort::openOnJack(RtMidiOut& out) {
    // The process id separates programs, the serial separates ports and reopenings within this
    // one: the third opening in process 4211 ends in "-4211-3".
    static unsigned serial = 0;
    const std::string unique = std::string(kMidiPortName) + "-" + std::to_string(getpid()) + "-" +
                               std::to_string(++serial);
    out.openVirtualPort(unique);
    if (failed_) return MIDIERR_NOJACK;
    // The watch is a client of its own, so it finds our port by asking the server. Anything but
    // exactly one match leaves us unsure which port is ours.
    const auto made = watch_.outputsNamed(unique);
    if (made.size() != 1) return MMSYSERR_ERROR;
    const std::string renamed = watch_.renamePort(made.front(), kMidiPortName);
    // A failed rename isn't fatal, since the port can be connected under its unique name too.
    ownPortName_ = renamed.empty() ? made.front() : renamed;
    if (destination_.isVirtual) {
        virtualPortName_ = ownPortName_;
        return MMSYSERR_NOERROR;
    }
    // On failure the port and ownPortName_ remain, so checkJack() can connect later without making
    // a new port.
    return watch_.connectPorts(ownPortName_, destination_.fullName) ? MMSYSERR_NOERROR
                                                                    : MIDIERR_NOTREADY;
}

MMRESULT RtMidiPort::check() {
    return destination_.api == MidiApiKind::Jack ? checkJack() : checkAlsa();
}

MMRESULT RtMidiPort::checkJack() {
    if (!watch_.alive()) {
        // Must come before ensure(): a successful reopen makes alive() true again, and the output
        // would no longer be known to belong to the dead server.
        dropOutput(true);
        if (!watch_.ensure(kJackRetryInterval)) return MIDIERR_NOJACK;
    }
    const uint32_t session = watch_.session();
    const uint64_t graph = watch_.graphChanges();
    // While both counters stand still the last result holds, and a send needs no query to the
    // server.
    if (session != seenSession_ || graph != seenGraph_) {
        // The old port belonged to the earlier connection. Dropping it clears connected_ and out_,
        // which leads to connect() below.
        if (session != seenSession_) dropOutput(false);
        seenSession_ = session;
        seenGraph_ = graph;
        const bool present = destination_.isVirtual || watch_.hasPort(destination_.fullName);
        if (!present) {
            // Only the connection is marked lost; our port stays, ready for the destination's
            // return.
            connected_ = false;
        } else if (!connected_ && out_ && !ownPortName_.empty()) {
            // The destination is there and our port still exists, so connecting the two is enough.
            connected_ = watch_.connectPorts(ownPortName_, destination_.fullName);
        } else if (!connected_) {
            const MMRESULT r = connect();
            if (r != MMSYSERR_NOERROR) return r;
        }
    }
    return connected_ ? MMSYSERR_NOERROR : MIDIERR_NOTREADY;
}

MMRESULT RtMidiPort::checkAlsa() {
    if (destination_.isVirtual) return connected_ ? MMSYSERR_NOERROR : connect();
    const auto now = std::chrono::steady_clock::now();
    // After a look at 1000 ms, a send at 1200 ms reuses its result and one at 1500 ms looks again.
    // Without an output there is nothing to reuse.
    if (out_ && now - lastAlsaCheck_ < kAlsaCheckInterval)
        return connected_ ? MMSYSERR_NOERROR : MIDIERR_NOTREADY;
    lastAlsaCheck_ = now;
    if (!out_) return connect();
    try {
        unsigned index = 0;
        const bool present = findPort(*out_, MidiApiKind::Alsa, destination_.fullName, index);
        if (!present) {
            connected_ = false;
            return MIDIERR_NOTREADY;
        }
        // The destination is back; connect() closes the old port and opens it by its current
        // index.
        if (!connected_) return connect();
        return MMSYSERR_NOERROR;
    } catch (const std::exception& e) {
        lastError_ = e.what();
        connected_ = false;
        return MMSYSERR_ERROR;
    }
}

bool RtMidiPort::roomInJack(std::size_t bytes, bool mayWait) {
    // Without mayWait the deadline is already reached, so the loop tests for room once and never
    // sleeps.
    const auto deadline = std::chrono::steady_clock::now() + (mayWait ? kJackWaitLimit : 0ms);
    for (;;) {
        const uint64_t now = watch_.cycles();
        std::size_t waiting = 0;
        // Bytes noted in cycle 100 count as waiting until the watch reaches cycle 103.
        for (const auto& f : flights_)
            if (f.bytes != 0 && now < f.cycle + kCyclesToDrain) waiting += f.bytes;
        // With 4080 bytes waiting, a 3-byte message needs 7 with its prefix and fits: 4087 of
        // 4096. A single message can have at most 4092 bytes.
        if (waiting + bytes + kJackPrefix <= kJackBytesInFlight) return true;
        if (!watch_.alive() || std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(200us);
    }
}

void RtMidiPort::noteInFlight(std::size_t bytes) {
    // Read after the message was handed over, so the noted cycle can't be too early and the bytes
    // aren't written off too soon.
    const uint64_t now = watch_.cycles();
    Flight* slot = &flights_[0];
    for (auto& f : flights_) {
        if (f.bytes != 0 && f.cycle == now) {
            slot = &f;
            break;
        }
        // Zero bytes mark a free slot; otherwise the oldest is reused. With slots at cycles 10, 11
        // and 12 and now at 13, the one from 10 goes.
        if (f.bytes == 0 || f.cycle < slot->cycle) slot = &f;
    }
    // A slot already at this cycle keeps its sum, so several messages in one cycle add up: two of
    // 3 bytes make 14.
    if (slot->cycle != now || slot->bytes == 0) *slot = Flight{now, 0};
    slot->bytes += static_cast<uint32_t>(bytes + kJackPrefix);
}

MMRESULT RtMidiPort::send(const uint8_t* bytes, std::size_t size, bool mayWait) {
    const MMRESULT state = check();
    if (state != MMSYSERR_NOERROR) return state;
    if (destination_.api == MidiApiKind::Jack && !roomInJack(size, mayWait))
        return watch_.alive() ? MIDIERR_NOTREADY : MIDIERR_NOJACK;
    // check() may have run connect() and left the flag set by an earlier error; only this
    // message's errors should count.
    failed_ = false;
    try {
        out_->sendMessage(bytes, size);
    } catch (const std::exception& e) {
        lastError_ = e.what();
        return MMSYSERR_ERROR;
    }
    if (failed_) return MMSYSERR_ERROR;
    // Only messages RtMidi accepted are counted; failed ones have returned above.
    if (destination_.api == MidiApiKind::Jack) noteInFlight(size);
    return MMSYSERR_NOERROR;
}
