// SPDX-License-Identifier: GPL-3.0-or-later
// Our watch on the ALSA sequencer: a client of its own with one hidden port subscribed to the
// system's announcements, so that clients and ports coming and going and subscriptions made or
// removed reach the GUI thread (its descriptor is watched like the wake's). It also lists the
// destinations, named as RtMidi names them ("client:port c:p").
#pragma once

#include <string>
#include <vector>

struct AlsaAddress {
    int client = -1, port = -1;
    bool operator==(const AlsaAddress&) const = default;
};

struct AlsaSubscriptionEvent {
    AlsaAddress source, destination;
    bool subscribed = false;
};

class AlsaSequencer {
public:
    AlsaSequencer() = default;
    ~AlsaSequencer();
    AlsaSequencer(const AlsaSequencer&) = delete;
    AlsaSequencer& operator=(const AlsaSequencer&) = delete;

    bool open(); // false (lastError says why) when there is no sequencer
    bool alive() const { return seq_ != nullptr; }
    int fd() const { return fd_; } // -1 when not open
    const std::string& lastError() const { return lastError_; }

    // Writable, subscribable ports of other programs (not of this process).
    std::vector<std::string> destinations() const;
    // The address of the port of this process named `portName` ({-1,-1} if none).
    AlsaAddress ownPort(const std::string& portName) const;
    // The address in a name of destinations() ("... 128:0").
    static AlsaAddress addressIn(const std::string& name);

    struct Events {
        bool changed = false; // clients or ports came or went
        std::vector<AlsaSubscriptionEvent> subscriptions;
    };
    Events takeEvents(); // never blocks

private:
    void* seq_ = nullptr; // snd_seq_t
    int fd_ = -1;
    std::string lastError_;
};
