// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI functions of mmsystem.h and midi_layer.h over the layer's parts: the MIDI systems,
// the backend table, the destination list, the handle table and the error texts.
// Everything here runs on the GUI thread.
#include "midi_backends.h"
#include "midi_destinations.h"
#include "midi_error_text.h"
#include "midi_event_pump.h"
#include "midi_events.h"
#include "midi_handle_output.h"
#include "midi_handles.h"
#include "midi_message.h"
#include "midi_services_state.h"
#include "midi_systems.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// Puts the classic MIDI output calls on top of one process-wide state, made at first use. Taking
// the destination list starts the MIDI systems; device numbers index that stored list, and opening
// one makes a port through its backend and puts it in the handle table, where send, reset and
// close find it. midiProcessEvents() collects what the systems reported, lets each open port
// follow it and then tells the change handler. ALSA's own error messages go to the empty function
// here.
void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

constexpr std::chrono::milliseconds kJackRetryInterval{500};

// The systems first, so that the handles close before the client and the sequencer go.
struct MidiState : MidiSystems {
    MidiState() { snd_lib_error_set_handler(&ignoreAlsaMessage); }

    bool started = false;
    bool jackWasAlive = false;
    std::vector<MidiDestination> devices;
    bool listed = false;
    MidiChangeHandler handler;
    MidiHandleTable handles;
};

MidiState& state() {
    static MidiState s;
    return s;
}

// ALSA is opened on the first call only, but JACK is tried again on each call that finds it not
// alive, so listing the destinations can also pick up a server started later.
void start(MidiState& s) {
    if (!s.started) {
        s.started = true;
        s.alsa.open();
    }
    if (!s.jack.alive()) s.jack.open();
    // Noted here so that midiProcessEvents() does not report as a change a server this listing
    // already took into account.
    s.jackWasAlive = s.jack.alive();
    ensureMidiEventPump();
}

void takeList(MidiState& s) {
    start(s);
    s.devices = listDestinations(s);
    s.listed = true;
}

// Takes a list only when there is none yet. Otherwise the old one stays, so that device numbers
// keep their meaning until midiOutGetNumDevs() takes the next.
MidiState& listedState() {
    auto& s = state();
    if (!s.listed) takeList(s);
    return s;
}

} // namespace

std::atomic<uint64_t>& midiDroppedMessages() {
    static std::atomic<uint64_t> dropped{0};
    return dropped;
}

// Leaves `started` false, so midiProcessEvents() does not begin retrying JACK before the first
// listing.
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
    MIDIOUTCAPS c{};
    c.wMid = 0xFFFF;
    c.vDriverVersion = 0x0100;
    const std::string& name = s.devices[deviceId].listName;
    // At most one byte less than the field is copied; the record was zeroed, so the name always
    // ends in a zero.
    std::memcpy(c.szPname, name.data(), std::min(name.size(), sizeof c.szPname - 1));
    const bool synth = s.devices[deviceId].backend->synthesizer;
    c.wTechnology = synth ? 7 : 1; // a software synth, or a MIDI port
    c.wVoices = synth ? 256 : 0;
    c.wNotes = synth ? 256 : 0;
    c.wChannelMask = 0xFFFF;
    // A caller with a smaller record gets just the part that fits.
    std::memcpy(caps, &c, std::min<std::size_t>(capsSize, sizeof c));
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutGetDestination(uint32_t deviceId, MidiDestinationInfo* info) {
    if (info == nullptr) return MMSYSERR_INVALPARAM;
    auto& s = listedState();
    if (deviceId >= s.devices.size()) return MMSYSERR_BADDEVICEID;
    const MidiDestination& d = s.devices[deviceId];
    info->api = d.backend->kind;
    info->isVirtual = d.isVirtual;
    info->fullName = d.isVirtual ? d.backend->virtualName : d.fullName;
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutOpen(HMIDIOUT* handle, uint32_t deviceId, uintptr_t callback, uintptr_t instance,
                     uint32_t flags) {
    if (handle == nullptr) return MMSYSERR_INVALPARAM;
    *handle = 0;
    if (callback != 0 || instance != 0 || flags != 0) return MMSYSERR_INVALPARAM;
    auto& s = listedState();
    if (deviceId >= s.devices.size()) return MMSYSERR_BADDEVICEID;
    const MidiDestination dest = s.devices[deviceId];
    // One virtual port at a time, whichever kind carries it: the list offers one.
    for (const auto& o : s.handles.all())
        if ((dest.isVirtual && o.isVirtual) ||
            (dest.backend->exclusive && o.backend == dest.backend))
            return MMSYSERR_ALLOCATED;
    OpenOutput o;
    o.backend = dest.backend;
    o.isVirtual = dest.isVirtual;
    o.port = dest.backend->makePort(s, dest.isVirtual ? std::string() : dest.fullName);
    if (const MMRESULT r = o.port->open(); r != MMSYSERR_NOERROR) {
        // The reason is read now, because the port goes with `o` on return. The caller's handle
        // stays 0.
        rememberMidiFailure(r, o.port->status().lastError);
        return r;
    }
    forgetMidiFailure();
    *handle = s.handles.add(std::move(o));
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutShortMsg(HMIDIOUT handle, uint32_t message) {
    OpenOutput* o = state().handles.find(handle);
    if (o == nullptr) return MMSYSERR_INVALHANDLE;
    uint8_t bytes[3];
    // The status is the lowest byte: 0x007F3C90 becomes 90 3C 7F. With 0x80 in place of 7F it is
    // refused, since a data byte ends at 0x7F.
    const std::size_t n = unpackShortMessage(message, bytes);
    if (n == 0) return MIDIERR_BADMESSAGE;
    return o->send(bytes, n);
}

MMRESULT midiOutReset(HMIDIOUT handle) {
    return midiOutReset(handle, {});
}

MMRESULT midiOutReset(HMIDIOUT handle, const MidiResetObserver& sent) {
    OpenOutput* o = state().handles.find(handle);
    if (o == nullptr) return MMSYSERR_INVALHANDLE;
    const MMRESULT r = o->reset(sent);
    if (r != MMSYSERR_NOERROR) rememberMidiFailure(r, o->port->status().lastError);
    return r;
}

MMRESULT midiOutClose(HMIDIOUT handle) {
    return state().handles.remove(handle) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

void midiSetSynthSoundFont(const std::string& path) {
    state().soundFont = path;
}

void midiSetChangeHandler(MidiChangeHandler handler) {
    state().handler = std::move(handler);
}

std::vector<int> midiEventDescriptors() {
    auto& s = state();
    std::vector<int> fds;
    if (s.wake.fd() >= 0) fds.push_back(s.wake.fd());
    if (s.alsa.fd() >= 0) fds.push_back(s.alsa.fd());
    return fds;
}

bool midiProcessEvents() {
    auto& s = state();
    // Drained before the events are taken: a report that arrives in between is either taken below
    // or wakes the thread again. Draining afterwards could swallow the wake of a report not yet
    // taken.
    s.wake.drain();
    std::vector<MidiChange> changes;
    bool listChanged = false;
    if (s.started && !s.jack.alive()) s.jack.retry(kJackRetryInterval);
    const bool jackAlive = s.jack.alive();
    // A server that came or went changes the list in itself; graph changes count only while it is
    // alive.
    if (jackAlive != s.jackWasAlive) listChanged = true;
    s.jackWasAlive = jackAlive;
    MidiEvents events;
    events.jack = s.jack.takeEvents();
    if (jackAlive && events.jack.graphChanged) listChanged = true;
    events.alsa = s.alsa.takeEvents();
    if (events.alsa.changed) listChanged = true;
    bool again = false;
    for (auto& o : s.handles.all()) {
        // Changes are gathered first and told after the loop, so a handler that opens or closes an
        // output does not disturb the walk over the handles.
        if (o.port->follow(events))
            changes.push_back({MidiChange::Output, o.handle, o.port->status().connected});
        again = again || o.port->waiting();
    }
    // A default MidiChange means the destinations changed. It goes to the front, so the handler
    // hears of the list before the outputs.
    if (listChanged) changes.insert(changes.begin(), MidiChange{});
    if (s.handler) {
        const MidiChangeHandler handler = s.handler; // may be replaced while it runs
        for (const auto& c : changes)
            handler(c);
    }
    // While JACK is down no event of its client can be counted on, so the caller is asked to come
    // back and the retry above gets its turn.
    return again || (s.started && !s.jack.alive());
}

MidiDiagnostics midiDiagnostics() {
    auto& s = state();
    MidiDiagnostics d;
    d.alsaLive = s.alsa.alive();
    d.jackLive = s.jack.alive();
    d.jackXruns = s.jack.xruns();
    // Without a last opened output still in the table, the port fields keep their defaults.
    if (OpenOutput* o = s.handles.find(s.handles.lastOpened())) {
        const MidiPortStatus st = o->port->status();
        d.openDestination = o->port->name();
        d.connected = st.connected;
        d.disconnectedOutside = st.disconnectedOutside;
        d.deliveredMessages = st.delivered;
        d.undeliveredMessages = st.dropped;
        d.lastError = st.lastError;
    }
    // The open port's own error comes first, then JACK's, then ALSA's.
    if (d.lastError.empty()) d.lastError = s.jack.lastError();
    if (d.lastError.empty()) d.lastError = s.alsa.lastError();
    d.droppedMessages = midiDroppedMessages().load(std::memory_order_relaxed);
    return d;
}
