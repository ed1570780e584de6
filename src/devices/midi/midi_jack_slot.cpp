// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi_jack_slot.h"

#include "midi_message.h"

#include <algorithm>

// Room for four cycles at 400,000 messages per second (a stick moved on both axes as fast as
// the window can take it), so that a late cycle of the server does not refuse messages; never
// less than 4096 and never more than 65536 (256 KB) for long periods.
std::size_t jackRingCapacity(uint32_t frames, uint32_t rate) {
    if (rate == 0) rate = 48000;
    const std::size_t perCycle = (std::size_t{frames} * 400000 + rate - 1) / rate;
    return std::clamp<std::size_t>(4 * perCycle, 4096, 65536);
}

void JackPortSlot::reset() {
    ring->discardAll();
    staleBefore.store(ring->pushed(), std::memory_order_relaxed);
    mode.store(Lost, std::memory_order_relaxed);
    delivered.store(0, std::memory_order_relaxed);
    dropped.store(0, std::memory_order_relaxed);
    lastMode = Lost;
    connectedCycles = 0;
    unconnectedCycles = 0;
}

void JackPortSlot::writeRing(const JackSlotBuffer& out) {
    uint32_t message = 0;
    uint64_t written = 0;
    while (written < out.limit && ring->peek(message)) {
        uint8_t bytes[3];
        const std::size_t n = unpackShortMessage(message, bytes);
        if (n != 0 && !out.write(out.buffer, bytes, n)) break; // full: next cycle
        ring->pop();
        ++written;
    }
    if (written) delivered.fetch_add(written, std::memory_order_relaxed);
}

bool JackPortSlot::runCycle(bool connected, const JackSlotBuffer& out) {
    int now = mode.load(std::memory_order_acquire);
    if (const std::size_t n = ring->discardBefore(staleBefore.load(std::memory_order_acquire)))
        dropped.fetch_add(n, std::memory_order_relaxed);
    if (now != lastMode) {
        connectedCycles = 0;
        unconnectedCycles = 0;
        lastMode = now;
    }
    if (now == Free) {
        writeRing(out);
        return false;
    }
    if (now == Hold) {
        connectedCycles = connected ? connectedCycles + 1 : 0;
        if (connectedCycles >= kSettleCycles && mode.compare_exchange_strong(now, Deliver)) {
            lastMode = Deliver;
            writeRing(out);
            return true;
        }
    } else if (now == Deliver && connected) {
        unconnectedCycles = 0;
        writeRing(out);
    } else if (now == Deliver && ++unconnectedCycles < kLostCycles) {
        // Some servers show a connection as gone for a cycle while it stays: the messages
        // wait for the next cycle instead of going nowhere.
    } else {
        bool told = false;
        if (now == Deliver && mode.compare_exchange_strong(now, Lost)) {
            lastMode = Lost;
            told = true;
        }
        if (const std::size_t n = ring->discardAll())
            dropped.fetch_add(n, std::memory_order_relaxed);
        return told;
    }
    return false;
}
