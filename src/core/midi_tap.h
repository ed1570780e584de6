// SPDX-License-Identifier: GPL-3.0-or-later
// An output that passes every message on and keeps a copy for the MIDI monitor. It is put in
// front of the real output only while the monitor is open.
#pragma once

#include "midi_output.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// What made a message: the translation of the stick (any axis) or of a button (any button or
// hat direction), the panic, or the reset of an output that is closed.
enum class MessageOrigin : uint8_t { Stick, Button, Panic, Reset };

// "stick", "button", "panic", "reset".
const char* originName(MessageOrigin origin);

struct MonitoredMessage {
    int64_t timeNs = 0; // steady clock
    ShortMessage message = 0;
    bool dropped = false; // given up on after repeated refusals, or refused by a reset
    MessageOrigin origin = MessageOrigin::Stick;
};

class MonitorTap final : public ShortMessageOutput {
public:
    // Keeps up to `capacity` messages between two drains; more are counted as missed.
    explicit MonitorTap(ShortMessageOutput& inner, size_t capacity = 8192);

    uint32_t sendShortMessage(ShortMessage message) override;
    void messageDropped(ShortMessage message) override;
    // What the messages sent from now on come from.
    void setOrigin(MessageOrigin origin) { origin_ = origin; }
    // A message the output's own reset sent, below the translation, with its result.
    void resetSent(ShortMessage message, uint32_t result);

    // Appends the messages kept since the last drain, oldest first, and forgets them.
    void drain(std::vector<MonitoredMessage>& into);

    uint64_t sent() const { return sent_; }       // accepted by the output
    uint64_t dropped() const { return dropped_; } // given up on by the sender
    uint64_t missed() const { return missed_; }   // not kept: the monitor fell behind

private:
    void keep(ShortMessage message, bool dropped, MessageOrigin origin);

    ShortMessageOutput& inner_;
    std::vector<MonitoredMessage> ring_;
    size_t head_ = 0; // next to drain
    size_t size_ = 0;
    uint64_t sent_ = 0, dropped_ = 0, missed_ = 0;
    MessageOrigin origin_ = MessageOrigin::Stick;
};
