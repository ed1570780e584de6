// SPDX-License-Identifier: GPL-3.0-or-later
// The multimedia services the program relies on: MIDI output devices and joystick capture.
// Backed by RtMidi (the ALSA sequencer), libjack (JACK) and SDL2. No exception leaves these
// functions.
#pragma once

#include <cstdint>
#include <functional>

class QObject;

using MMRESULT = uint32_t;
using HMIDIOUT = uintptr_t; // 0 = no output open

// Result numbers (0 = success). Every one of them has a text from midiOutGetErrorText.
enum : MMRESULT {
    MMSYSERR_NOERROR = 0,
    MMSYSERR_ERROR = 1,        // unspecified failure
    MMSYSERR_BADDEVICEID = 2,  // no such device number
    MMSYSERR_ALLOCATED = 4,    // the port is busy / held by another program
    MMSYSERR_INVALHANDLE = 5,  // the handle is not an open output
    MMSYSERR_NODRIVER = 6,     // the MIDI system is not available
    MMSYSERR_BADERRNUM = 9,    // the error number has no text (midiOutGetErrorText only)
    MMSYSERR_INVALPARAM = 11,  // bad argument
    MIDIERR_NOTREADY = 67,     // destination gone; reconnects when it comes back
    MIDIERR_NOJACK = 80,       // the JACK server is not running
    MIDIERR_BADMESSAGE = 81,   // the short message is not valid MIDI
    MIDIERR_BUSY = 82,         // more messages in flight than the port can carry; try again
    MIDIERR_DISCONNECTED = 83, // another program disconnected the output; left so
    SYNTHERR_NOSOUNDFONT = 96, // the built-in synth: no soundfont, or the one named is unreadable
    SYNTHERR_NOAUDIO = 97,     // the built-in synth: no audio output could be opened
    JOYERR_UNPLUGGED = 167,    // no joystick connected
    JOYERR_NOCANDO = 166,      // capture could not be established
};

// The capabilities record: the product name is at most 31 characters and a terminating zero.
struct MIDIOUTCAPS {
    uint16_t wMid;
    uint16_t wPid;
    uint32_t vDriverVersion;
    char szPname[32];
    uint16_t wTechnology;
    uint16_t wVoices;
    uint16_t wNotes;
    uint16_t wChannelMask;
    uint32_t dwSupport;
};

uint32_t midiOutGetNumDevs();
MMRESULT midiOutGetDevCaps(uint32_t deviceId, MIDIOUTCAPS* caps, uint32_t capsSize);
MMRESULT midiOutOpen(HMIDIOUT* handle, uint32_t deviceId, uintptr_t callback, uintptr_t instance,
                     uint32_t flags);
MMRESULT midiOutShortMsg(HMIDIOUT handle, uint32_t message);
MMRESULT midiOutReset(HMIDIOUT handle);
// The same, telling `sent` each short message the reset hands the output and its result.
using MidiResetObserver = std::function<void(uint32_t message, MMRESULT result)>;
MMRESULT midiOutReset(HMIDIOUT handle, const MidiResetObserver& sent);
MMRESULT midiOutClose(HMIDIOUT handle);
// Non-zero when `error` has no text.
MMRESULT midiOutGetErrorText(MMRESULT error, char* text, uint32_t textSize);
// The MIDI functions above are meant for one thread (the GUI thread); they never throw.
// midiOutShortMsg never waits: it hands the message over or refuses it. Reconnecting and the
// lists follow the MIDI system's own events, handled on the GUI thread (midi_layer.h).
// midiOutClose waits at most a few cycles for what was accepted to be delivered.
// midiOutGetNumDevs takes a fresh list of destinations; the device numbers of midiOutGetDevCaps
// and midiOutOpen refer to the list taken last.

// Joystick 0 is the first joystick SDL knows. While captured, `receiver` gets JoyMessage events
// (joymessage.h) posted to it, handled on its thread in order.
// joySetCapture: 0 when captured; JOYERR_UNPLUGGED with no joystick, JOYERR_NOCANDO when another
// receiver holds the capture or SDL is not available, MMSYSERR_BADDEVICEID for joyId != 0,
// MMSYSERR_INVALPARAM for no receiver. The holder may call it again with new values. A move
// message goes out at most once per `periodMs` (0: no limit) and, with `changed`, only when a
// position moved by more than the threshold since the last one; without `changed` one goes out
// every period. Unplugging reports held buttons up; a joystick plugged in again is used at once.
// joySetThreshold: kept for later captures too. joyReleaseCapture: nothing is posted after it
// returns; fine when nothing is captured. A receiver destroyed while capturing releases it.
// All three wait for the joystick thread (joystick_service.h), which answers within a pump step.
MMRESULT joySetCapture(QObject* receiver, uint32_t joyId, uint32_t periodMs, bool changed);
MMRESULT joySetThreshold(uint32_t joyId, uint32_t threshold);
MMRESULT joyReleaseCapture(uint32_t joyId);
