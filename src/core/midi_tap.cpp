// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi_tap.h"

#include <chrono>

// Forwards messages to the inner output, which must outlive this object, and records their outcome
// in a ring of fixed size. Sending, dropping and resetting each update a counter and pass through
// keep; drain empties the ring in order. A capacity of 0 becomes 1, so the ring's modulo never
// divides by zero.
MonitorTap::MonitorTap(ShortMessageOutput& inner, size_t capacity)
    : inner_(inner), ring_(capacity ? capacity : 1) {}

uint32_t MonitorTap::sendShortMessage(ShortMessage message) {
    const uint32_t result = inner_.sendShortMessage(message);
    // A refused message comes again or is reported dropped: keep only what went out.
    if (result == 0) {
        ++sent_;
        keep(message, false, origin_);
    }
    return result;
}

void MonitorTap::messageDropped(ShortMessage message) {
    inner_.messageDropped(message);
    ++dropped_;
    keep(message, true, origin_);
}

void MonitorTap::resetSent(ShortMessage message, uint32_t result) {
    // A reset tries each message once: a refused one is not sent again.
    ++(result == 0 ? sent_ : dropped_);
    // The origin is passed directly, leaving origin_ as set for later messages.
    keep(message, result != 0, MessageOrigin::Reset);
}

const char* originName(MessageOrigin origin) {
    switch (origin) {
    case MessageOrigin::Stick:
        return "stick";
    case MessageOrigin::Button:
        return "button";
    case MessageOrigin::Panic:
        return "panic";
    case MessageOrigin::Reset:
        return "reset";
    }
    return "";
}

void MonitorTap::keep(ShortMessage message, bool dropped, MessageOrigin origin) {
    // When full, the newest message is lost, not the oldest; sent_ or dropped_ has already counted
    // it.
    if (size_ == ring_.size()) {
        ++missed_;
        return;
    }
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    // With 4 slots, head_ 3 and size_ 2, the next slot is 5 % 4 = 1.
    ring_[(head_ + size_) % ring_.size()] = {now, message, dropped, origin};
    ++size_;
}

void MonitorTap::drain(std::vector<MonitoredMessage>& into) {
    for (; size_ > 0; --size_) {
        into.push_back(ring_[head_]);
        head_ = (head_ + 1) % ring_.size();
    }
}
