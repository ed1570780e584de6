// SPDX-License-Identifier: GPL-3.0-or-later
// The one interface every MIDI output of the program stands behind: a port of the ALSA
// sequencer, a JACK port of ours (connected to a destination, or the virtual port others connect
// to), the built-in synth. The handle table (midi_handles.h) owns one per open handle and adds
// the note tracking and the reset net on top; it calls these on the GUI thread only.
//
// Contract:
//   open()   makes the port and connects it; 0 or a result number from mmsystem.h. A failure
//            leaves the reason in status().lastError. Call once.
//   send()   one well-formed message of 1 to 3 bytes (the layer has checked it). Never waits:
//            0 when the port took it and will deliver it, or a result number when it refuses it
//            (MIDIERR_NOTREADY: destination gone or not connected; MIDIERR_NOJACK: server gone;
//            MIDIERR_BUSY: more in flight than the port can carry).
//   reset()  whatever the port itself does to silence the destination beyond the messages the
//            layer already sent (nothing for a plain MIDI port); 0 or a result number.
//   close()  delivers what was accepted (a bounded wait of a few cycles at most) and removes the
//            port. The object may be destroyed afterwards; the destructor closes too.
//   follow() brings the port up to date with what the MIDI systems reported (midi_events.h):
//            a destination that went or came back, a connection another program removed, a new
//            session of our JACK client. True when its connected state changed.
//   waiting() true while follow() should run again soon without an event (a disconnect still
//            to be judged).
//   status() a snapshot for diagnostics and the window.
//   name()   the destination's full name as the MIDI system spells it; for the virtual port
//            our own port's full name.
#pragma once

#include "devices/mmsystem.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct MidiEvents;

struct MidiPortStatus {
    bool connected = false;           // a message sent now would reach the destination
    bool serverAlive = false;         // the MIDI system under the port runs
    bool disconnectedOutside = false; // another program removed our connection; left so
    uint64_t delivered = 0;           // messages handed to the MIDI system
    uint64_t dropped = 0;             // accepted messages that could not be delivered
    std::string lastError;            // the reason of the last failure, empty if none
};

class MidiOutputPort {
public:
    virtual ~MidiOutputPort() = default;
    virtual MMRESULT open() = 0;
    virtual MMRESULT send(const uint8_t* bytes, std::size_t size) = 0;
    virtual MMRESULT reset() = 0;
    virtual void close() = 0;
    virtual bool follow(const MidiEvents& events) = 0;
    virtual bool waiting() const = 0;
    virtual MidiPortStatus status() const = 0;
    virtual std::string name() const = 0;
};
