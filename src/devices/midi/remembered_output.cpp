// SPDX-License-Identifier: GPL-3.0-or-later
#include "remembered_output.h"

#include "midi_backends.h"
#include "midi_destinations.h"

const char* apiLabel(MidiApiKind api) {
    return midiBackend(api).label;
}

RememberedOutput::~RememberedOutput() {
    if (listener_) midiSetChangeHandler({});
    close();
}

void RememberedOutput::start(Listener listener) {
    listener_ = std::move(listener);
    takeList();
    midiSetChangeHandler([this](const MidiChange& change) { onChange(change); });
}

void RememberedOutput::takeList() {
    list_.clear();
    const uint32_t n = midiOutGetNumDevs();
    for (uint32_t i = 0; i < n; ++i) {
        MidiDestinationInfo info;
        if (midiOutGetDestination(i, &info) != MMSYSERR_NOERROR) continue;
        OutputEntry e;
        e.api = info.api;
        e.isVirtual = info.isVirtual;
        e.name = savedOutputName(info);
        list_.push_back(std::move(e));
    }
    if (const int i = find(chosen_); i >= 0) chosenEntry_ = list_[static_cast<size_t>(i)];
}

int RememberedOutput::find(const std::string& name) const {
    for (size_t i = 0; i < list_.size(); ++i)
        if (list_[i].name == name) return static_cast<int>(i);
    return -1;
}

MMRESULT RememberedOutput::open(const OutputEntry& entry) {
    // The layer's numbering is that of the list taken last, which is list_.
    const int i = find(entry.name);
    if (i < 0) return MIDIERR_NOTREADY;
    HMIDIOUT h = 0;
    const MMRESULT e = midiOutOpen(&h, static_cast<uint32_t>(i), 0, 0, 0);
    if (e != MMSYSERR_NOERROR) return e;
    handle_ = h;
    chosenEntry_ = entry;
    state_ = State::Connected;
    return MMSYSERR_NOERROR;
}

MMRESULT RememberedOutput::choose(const std::string& name) {
    close();
    openFailedTold_ = false;
    chosen_ = kNoOutputName;
    state_ = State::None;
    if (name.empty() || name == kNoOutputName) return MMSYSERR_NOERROR;
    const int i = find(name);
    if (i < 0) return MIDIERR_NOTREADY;
    const MMRESULT e = open(list_[static_cast<size_t>(i)]);
    if (e == MMSYSERR_NOERROR) chosen_ = name;
    return e;
}

void RememberedOutput::remember(const std::string& name) {
    if (name.empty() || name == kNoOutputName) return;
    chosen_ = name;
    openFailedTold_ = false;
    chosenEntry_ = OutputEntry{name, MidiApiKind::Jack, false};
    const int i = find(name);
    if (i < 0) {
        state_ = State::Waiting;
        tell(Event::Waiting);
        return;
    }
    openRemembered(list_[static_cast<size_t>(i)]);
}

void RememberedOutput::openRemembered(const OutputEntry& entry) {
    const MMRESULT e = open(entry);
    if (e == MMSYSERR_NOERROR) {
        openFailedTold_ = false;
        tell(Event::Connected);
        return;
    }
    // The name stays chosen and is tried again whenever the destinations change (the synth
    // finds its audio once a JACK server runs); the failure is told once per wait.
    state_ = State::Waiting;
    if (!openFailedTold_) tell(Event::OpenFailed, e);
    openFailedTold_ = true;
}

MMRESULT RememberedOutput::close(const std::function<void(MMRESULT)>& resetFailed,
                                 const MidiResetObserver& resetSent) {
    if (handle_ == 0) return MMSYSERR_NOERROR;
    // Forgotten first: nothing sends to a port that is closing, and a close run while the
    // window's box about a failed reset is open finds nothing left to do.
    const HMIDIOUT h = handle_;
    handle_ = 0;
    state_ = State::None; // the choice stays, to be saved
    const MMRESULT reset = midiOutReset(h, resetSent);
    // Told before the close is tried (the window shows its box then).
    if (reset != MMSYSERR_NOERROR && resetFailed) resetFailed(reset);
    return midiOutClose(h);
}

void RememberedOutput::tell(Event::Kind kind, MMRESULT error) {
    if (listener_) listener_(Event{kind, chosen_, error});
}

void RememberedOutput::onChange(const MidiChange& change) {
    if (change.kind == MidiChange::Destinations) {
        takeList();
        tell(Event::ListChanged);
        // The remembered output has appeared: open it now.
        if (const int i = find(chosen_); state_ == State::Waiting && handle_ == 0 && i >= 0)
            openRemembered(list_[static_cast<size_t>(i)]);
        return;
    }
    if (change.handle == 0 || change.handle != handle_) return;
    const State now = change.connected ? State::Connected : State::Gone;
    if (now == state_) return;
    state_ = now;
    tell(change.connected ? Event::Connected : Event::Gone);
}
