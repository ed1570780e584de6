// SPDX-License-Identifier: GPL-3.0-or-later
// How device events reach the GUI thread: JACK's threads and the ALSA watch signal an eventfd;
// the GUI thread watches its descriptor (a QSocketNotifier, or poll()) and then runs
// midiProcessEvents(), where reconnection and the lists are brought up to date. Signalling is a
// single write() and safe from any thread, the real-time one included.
#pragma once

class MidiWake {
public:
    MidiWake();
    ~MidiWake();
    MidiWake(const MidiWake&) = delete;
    MidiWake& operator=(const MidiWake&) = delete;

    int fd() const { return fd_; } // readable while a wake is pending; -1 if none could be made
    void signal();
    void drain(); // clears the pending wake (GUI thread)

private:
    int fd_ = -1;
};
