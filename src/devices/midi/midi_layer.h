// SPDX-License-Identifier: GPL-3.0-or-later
// What the MIDI layer offers beyond the classic functions of mmsystem.h: the destinations'
// full names and systems, the layer's events, and its state.
//
// Events: JACK's callbacks and the ALSA sequencer's announcements wake the GUI thread. Where a
// Qt application runs, the layer watches its descriptors itself (a QSocketNotifier made on the
// application's thread the first time the layer is used there); elsewhere the owner polls
// midiEventDescriptors() and calls midiProcessEvents(). Reconnecting, following connections
// and noticing list changes happen in midiProcessEvents, never inside a send.
#pragma once

#include "devices/mmsystem.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The kinds of output, each with its row in the backend table (midi_backends.h).
enum class MidiApiKind {
    Jack,
    Alsa,
    Builtin, // the built-in synth, "Korvane synth"
};

struct MidiDestinationInfo {
    std::string fullName; // "client:port" (JACK), "client:port c:p" (ALSA), ours for the virtual
    MidiApiKind api = MidiApiKind::Jack;
    bool isVirtual = false;
};

// The soundfont the built-in synth plays from its next open (the SoundFont key of the
// profile's [Settings]); empty: the installed General MIDI soundfont.
void midiSetSynthSoundFont(const std::string& path);

// Of the list midiOutGetNumDevs took last. MMSYSERR_BADDEVICEID for a number not in it.
MMRESULT midiOutGetDestination(uint32_t deviceId, MidiDestinationInfo* info);

struct MidiChange {
    enum Kind {
        Destinations, // a destination came or went: take the list again
        Output,       // the open output `handle` lost or regained its destination
    } kind = Destinations;
    HMIDIOUT handle = 0;
    bool connected = false;
};
using MidiChangeHandler = std::function<void(const MidiChange&)>;

// Begins connecting to the MIDI services (our JACK client) on a thread of its own, for the
// program to call first thing (GUI thread): the start goes on meanwhile, and the first listing
// takes up what it made.
void midiConnectEarly();

// Called on the GUI thread from midiProcessEvents; one handler, replaced by the next call.
void midiSetChangeHandler(MidiChangeHandler handler);
// Descriptors that become readable when midiProcessEvents has work.
std::vector<int> midiEventDescriptors();
// Follows what the MIDI systems reported (GUI thread; never waits for a cycle). Returns true
// while it would like to be called again soon without an event (a JACK server to wait for).
bool midiProcessEvents();
