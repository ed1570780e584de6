// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI functions of mmsystem.h and midi_layer.h over the layer's parts: our JACK client,
// the ALSA sequencer watch, the destination list, the handle table and the error texts.
// Everything here runs on the GUI thread.
#include "midi_alsa_port.h"
#include "midi_alsa_sequencer.h"
#include "midi_destinations.h"
#include "midi_error_text.h"
#include "midi_event_pump.h"
#include "midi_handle_output.h"
#include "midi_handles.h"
#include "midi_jack_client.h"
#include "midi_jack_port.h"
#include "midi_message.h"
#include "midi_names.h"
#include "midi_services_state.h"
#include "midi_synth_port.h"
#include "synth_output.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// Carries the MIDI calls from device numbers and handles to output ports, all over one state
// object made at first use. Taking a list starts the MIDI systems and fixes the device numbers,
// which are positions in that list until the next one is taken. Opening makes a port for the
// chosen entry and puts it in the handle table only once the port is open; sending, resetting and
// closing look the handle up there. Changes go the other way: midiProcessEvents() takes the events
// of JACK and ALSA once, lets the open ports follow them, and then tells the handler.
void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

constexpr std::chrono::milliseconds kJackRetryInterval{500};

// Members are destroyed in reverse order, and `jack` is built on `wake`, so `wake` has to stay
// declared above it.
struct MidiState {
    // The handler holds for the whole process and replaces alsa-lib's printing to stderr. It is
    // set here because start() opens the sequencer only later.
    MidiState() { snd_lib_error_set_handler(&ignoreAlsaMessage); }

    MidiWake wake;
    JackClient jack{wake};
    AlsaSequencer alsa;
    // Set by the first list taken and not cleared again. Until then midiProcessEvents() does not
    // retry JACK.
    bool started = false;
    bool jackWasAlive = false;
    std::vector<MidiDestination> devices;
    bool listed = false;
    MidiChangeHandler handler;
    SynthOutput synth;       // one for the run: its soundfont stays loaded
    std::string soundFont;   // the profile's SoundFont
    MidiHandleTable handles; // last: closed before the client and the sequencer go
};

MidiState& state() {
    static MidiState s;
    return s;
}

// Runs for every list taken. The sequencer is opened only the first time, while JACK is tried
// again whenever it is not alive.
void start(MidiState& s) {
    if (!s.started) {
        s.started = true;
        s.alsa.open();
    }
    if (!s.jack.alive()) s.jack.open();
    // Noted here so that the next midiProcessEvents() does not report a connection made by this
    // very call as a change of the list.
    s.jackWasAlive = s.jack.alive();
    ensureMidiEventPump();
}

void takeList(MidiState& s) {
    start(s);
    s.devices = listDestinations(s.jack, s.alsa);
    s.listed = true;
}

MidiState& listedState() {
    auto& s = state();
    if (!s.listed) takeList(s);
    return s;
}

// A virtual entry is handed to its port as an empty name, whatever the entry holds.
std::unique_ptr<MidiOutputPort> makePort(MidiState& s, const MidiDestination& d) {
    if (d.api == MidiApiKind::Builtin)
        return std::make_unique<SynthOutputPort>(s.synth, s.jack, s.soundFont);
    if (d.api == MidiApiKind::Jack)
        return std::make_unique<JackOutputPort>(s.jack, d.isVirtual ? std::string() : d.fullName);
    return std::make_unique<AlsaOutputPort>(s.alsa, d.isVirtual ? std::string() : d.fullName);
}

} // namespace

std::atomic<uint64_t>& midiDroppedMessages() {
    static std::atomic<uint64_t> dropped{0};
    return dropped;
}

// Leaves `started` alone, so a failed early connection brings no retries before the first list is
// taken.
void midiConnectEarly() {
    state().jack.openEarly();
}

uint32_t midiOutGetNumDevs() {
    auto& s = state();
    takeList(s);
    return static_cast<uint32_t>(s.devices.size());
}

MMRESULT midiOutGetDevCaps(uint32_t deviceId, MIDIOUTCAPS* caps, uint32_t capsSize) {
    if (caps == nullptr || capsSize == 0) return MMSYSERR_INVALPARAM;
    auto& s = listedState();
    if (deviceId >= s.devices.size()) return MMSYSERR_BADDEVICEID;
    // The zeroed record also supplies the end of the name: at most 31 of the 32 bytes are copied
    // below.
    MIDIOUTCAPS c{};
    c.wMid = 0xFFFF;
    c.vDriverVersion = 0x0100;
    const std::string& name = s.devices[deviceId].listName;
    std::memcpy(c.szPname, name.data(), std::min(name.size(), sizeof c.szPname - 1));
    const bool synth = s.devices[deviceId].api == MidiApiKind::Builtin;
    c.wTechnology = synth ? 7 : 1; // a software synth, or a MIDI port
    c.wVoices = synth ? 256 : 0;
    c.wNotes = synth ? 256 : 0;
    c.wChannelMask = 0xFFFF;
    // A caller with a smaller record gets only its beginning: with capsSize 8 that is wMid, wPid
    // and vDriverVersion. Bytes past the size of our record are left untouched.
    std::memcpy(caps, &c, std::min<std::size_t>(capsSize, sizeof c));
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutGetDestination(uint32_t deviceId, MidiDestinationInfo* info) {
    if (info == nullptr) return MMSYSERR_INVALPARAM;
    auto& s = listedState();
    if (deviceId >= s.devices.size()) return MMSYSERR_BADDEVICEID;
    const MidiDestination& d = s.devices[deviceId];
    info->api = d.api;
    info->isVirtual = d.isVirtual;
    info->fullName = d.fullName;
    if (d.isVirtual)
        info->fullName = d.api == MidiApiKind::Jack
                             ? std::string(kJackClientName) + ":" + kJackPortName
                             : std::string(kAlsaClientName) + ":" + kAlsaPortName;
    return MMSYSERR_NOERROR;
}

std::optional<uint32_t> midiOutFindDestination(const std::string& fullName) {
    auto& s = listedState();
    for (std::size_t i = 0; i < s.devices.size(); ++i) {
        const MidiDestination& d = s.devices[i];
        // The virtual port is tested first, so it is found by its list name on either system. ALSA
        // names are compared with withoutAlsaNumbers() applied to both sides, because client
        // numbers can differ from run to run; other names must be equal. The first match wins.
        const bool match = d.isVirtual ? fullName == kVirtualPortListName
                           : d.api == MidiApiKind::Alsa
                               ? withoutAlsaNumbers(d.fullName) == withoutAlsaNumbers(fullName)
                               : d.fullName == fullName;
        if (match) return static_cast<uint32_t>(i);
    }
    return std::nullopt;
}

MMRESULT midiOutOpen(HMIDIOUT* handle, uint32_t deviceId, uintptr_t callback, uintptr_t instance,
                     uint32_t flags) {
    if (handle == nullptr) return MMSYSERR_INVALPARAM;
    *handle = 0;
    // No callbacks are offered, so a request for one is refused rather than silently dropped.
    if (callback != 0 || instance != 0 || flags != 0) return MMSYSERR_INVALPARAM;
    auto& s = listedState();
    if (deviceId >= s.devices.size()) return MMSYSERR_BADDEVICEID;
    const MidiDestination dest = s.devices[deviceId];
    // At most one virtual output and one built-in synth are open at a time. An open virtual port
    // on JACK also blocks the one on ALSA, as the api is not compared for them.
    for (const auto& o : s.handles.all())
        if ((dest.isVirtual && o.isVirtual) ||
            (dest.api == MidiApiKind::Builtin && o.api == MidiApiKind::Builtin))
            return MMSYSERR_ALLOCATED;
    OpenOutput o;
    o.api = dest.api;
    o.isVirtual = dest.isVirtual;
    o.port = makePort(s, dest);
    if (const MMRESULT r = o.port->open(); r != MMSYSERR_NOERROR) {
        // The error text is read while the port still exists; returning destroys it, and the
        // caller's handle stays 0.
        rememberMidiFailure(r, o.port->status().lastError);
        return r;
    }
    forgetMidiFailure();
    *handle = s.handles.add(std::move(o));
    return MMSYSERR_NOERROR;
}

// The handle is checked before the message. Unlike opening and resetting, a failure here is only
// returned and not remembered for the error texts.
MMRESULT midiOutShortMsg(HMIDIOUT handle, uint32_t message) {
    OpenOutput* o = state().handles.find(handle);
    if (o == nullptr) return MMSYSERR_INVALHANDLE;
    uint8_t bytes[3];
    const std::size_t n = unpackShortMessage(message, bytes);
    if (n == 0) return MIDIERR_BADMESSAGE;
    return o->send(bytes, n);
}

MMRESULT midiOutReset(HMIDIOUT handle) {
    OpenOutput* o = state().handles.find(handle);
    if (o == nullptr) return MMSYSERR_INVALHANDLE;
    const MMRESULT r = o->reset();
    if (r != MMSYSERR_NOERROR) rememberMidiFailure(r, o->port->status().lastError);
    return r;
}

MMRESULT midiOutClose(HMIDIOUT handle) {
    return state().handles.remove(handle) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

// Only stores the path; makePort() passes it on when a built-in output is next opened.
void midiSetSynthSoundFont(const std::string& path) {
    state().soundFont = path;
}

void midiSetChangeHandler(MidiChangeHandler handler) {
    state().handler = std::move(handler);
}

// Starts nothing. A part with a negative descriptor is left out, so the result may be shorter
// later or earlier in the run, or empty.
std::vector<int> midiEventDescriptors() {
    auto& s = state();
    std::vector<int> fds;
    if (s.wake.fd() >= 0) fds.push_back(s.wake.fd());
    if (s.alsa.fd() >= 0) fds.push_back(s.alsa.fd());
    return fds;
}

// True asks the caller to come back without waiting for a descriptor: a JACK port is still
// waiting, or JACK is down and has to be retried. The list itself is not renewed here; device
// numbers keep their meaning until midiOutGetNumDevs() is called.
bool midiProcessEvents() {
    auto& s = state();
    // Drained before the events are taken, so that a wake raised during the rest of the pass is
    // not cleared unseen.
    s.wake.drain();
    std::vector<MidiChange> changes;
    bool listChanged = false;
    if (s.started && !s.jack.alive()) s.jack.retry(kJackRetryInterval);
    const bool jackAlive = s.jack.alive();
    // Counts in both directions: a server that went away changes the list as much as one that came
    // back.
    if (jackAlive != s.jackWasAlive) listChanged = true;
    s.jackWasAlive = jackAlive;
    // Taken once and shared by all ports below; taking them per port could leave the later ports
    // without them.
    const JackClient::Events jackEvents = s.jack.takeEvents();
    if (jackAlive && jackEvents.graphChanged) listChanged = true;
    const AlsaSequencer::Events alsaEvents = s.alsa.takeEvents();
    if (alsaEvents.changed) listChanged = true;
    bool again = false;
    for (auto& o : s.handles.all()) {
        bool changed = false;
        if (auto* jack = dynamic_cast<JackOutputPort*>(o.port.get())) {
            changed = jack->follow(jackEvents);
            again = again || jack->waiting();
        } else if (auto* alsa = dynamic_cast<AlsaOutputPort*>(o.port.get())) {
            changed = alsa->follow(alsaEvents);
        } else if (auto* synth = dynamic_cast<SynthOutputPort*>(o.port.get())) {
            changed = synth->follow();
        }
        if (changed) changes.push_back({MidiChange::Output, o.handle, o.port->status().connected});
    }
    // Put in front, so the handler hears of the list before it hears of single outputs.
    if (listChanged) changes.insert(changes.begin(), MidiChange{});
    // The handler runs only after the loop over the handles, so it may open or close outputs
    // without disturbing that loop. A later change can therefore name a handle that an earlier
    // call has just closed.
    if (s.handler) {
        const MidiChangeHandler handler = s.handler; // may be replaced while it runs
        for (const auto& c : changes)
            handler(c);
    }
    return again || (s.started && !s.jack.alive());
}

MidiDiagnostics midiDiagnostics() {
    auto& s = state();
    MidiDiagnostics d;
    d.alsaLive = s.alsa.alive();
    d.jackLive = s.jack.alive();
    d.jackXruns = s.jack.xruns();
    // With no such output open, the port's fields keep their defaults.
    if (OpenOutput* o = s.handles.find(s.handles.lastOpened())) {
        const MidiPortStatus st = o->port->status();
        d.openDestination = o->port->name();
        d.connected = st.connected;
        d.disconnectedOutside = st.disconnectedOutside;
        d.deliveredMessages = st.delivered;
        d.undeliveredMessages = st.dropped;
        d.lastError = st.lastError;
    }
    // The port's own error goes first, then JACK's, then ALSA's; the later ones only fill an empty
    // text.
    if (d.lastError.empty()) d.lastError = s.jack.lastError();
    if (d.lastError.empty()) d.lastError = s.alsa.lastError();
    d.droppedMessages = midiDroppedMessages().load(std::memory_order_relaxed);
    return d;
}
