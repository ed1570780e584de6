// SPDX-License-Identifier: GPL-3.0-or-later
// One of our JACK output ports as the process callback sees it, and what it does with the
// port's ring in each cycle: hold the messages while a new connection comes into effect,
// deliver them while the port is connected, drop (and count) them once it has lost its
// connections. The slot calls nothing of libjack: the process callback tells it whether the
// port is connected and gives it the port's buffer to write into.
#pragma once

#include "midi_ring.h"

#include <jack/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

// Where one cycle's messages go: `write` puts one message into `buffer` (the port's buffer of
// this cycle) and gives false when it is full; at most `limit` messages go in.
struct JackSlotBuffer {
    void* buffer = nullptr;
    bool (*write)(void* buffer, const uint8_t* bytes, std::size_t size) = nullptr;
    uint64_t limit = UINT64_MAX;
};

// The GUI thread fills the slot before `active` and only empties it after `active` is false
// and the callback is not inside it.
struct JackPortSlot {
    enum Mode : int {
        Hold,    // connection coming into effect: keep the messages
        Deliver, // write the messages; if the port has lost every connection, drop and report
        Lost,    // no connection: drop (counted) what is still in the ring
        Free,    // write whatever there is, connected or not (the virtual port)
    };
    // Cycles a new connection must have been seen in effect before held messages go out.
    static constexpr unsigned kSettleCycles = 2;
    // Cycles a delivering port must have been seen without connections before it counts as
    // having lost them.
    static constexpr unsigned kLostCycles = 2;

    std::atomic<bool> active{false};
    // The port is registered (set once, after `port`): the process callback clears its buffer in
    // every cycle from then on, active or not.
    std::atomic<bool> registered{false};
    jack_port_t* port = nullptr;
    std::unique_ptr<MidiRing> ring;
    std::atomic<int> mode{Lost};
    std::atomic<uint64_t> delivered{0};
    std::atomic<uint64_t> dropped{0};
    // Messages before this stream position are for a connection that is gone: never sent.
    std::atomic<std::size_t> staleBefore{0};
    // Process thread only.
    int lastMode = Lost;
    unsigned connectedCycles = 0;
    unsigned unconnectedCycles = 0;

    // GUI thread, while the slot is not active: an empty ring, nothing counted, no connection.
    void reset();
    // Process thread, once a cycle. `connected`: whether the port has a connection now. True
    // when the slot changed its mode by itself (held messages went out, or the port lost its
    // connections): the GUI thread is to be told.
    bool runCycle(bool connected, const JackSlotBuffer& out);

private:
    void writeRing(const JackSlotBuffer& out);
};

// Ring capacity for a port of a server with that period and sample rate.
std::size_t jackRingCapacity(uint32_t frames, uint32_t rate);
