// SPDX-License-Identifier: GPL-3.0-or-later
// A single-producer single-consumer ring of packed short messages, without locks: the GUI
// thread pushes, JACK's process thread pops. The capacity is a power of two fixed at creation.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class MidiRing {
public:
    explicit MidiRing(std::size_t minimumCapacity) {
        std::size_t c = 16;
        while (c < minimumCapacity)
            c <<= 1;
        mask_ = c - 1;
        slots_ = std::make_unique<uint32_t[]>(c);
    }

    std::size_t capacity() const { return mask_ + 1; }
    // Messages waiting; exact from either thread's own point of view, a snapshot otherwise.
    std::size_t size() const {
        return tail_.load(std::memory_order_acquire) - head_.load(std::memory_order_acquire);
    }

    // Producer side. False when full.
    bool push(uint32_t message) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail - head_.load(std::memory_order_acquire) > mask_) return false;
        slots_[tail & mask_] = message;
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Consumer side: the oldest message without taking it. False when empty.
    bool peek(uint32_t& message) const {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire)) return false;
        message = slots_[head & mask_];
        return true;
    }
    void pop() {
        head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    // Producer side: how many messages were ever pushed (a position in the stream).
    std::size_t pushed() const { return tail_.load(std::memory_order_relaxed); }
    // Consumer side: takes every message before stream position `position`; how many.
    std::size_t discardBefore(std::size_t position) {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (position <= head) return 0;
        head_.store(position, std::memory_order_release);
        return position - head;
    }
    // Consumer side: takes everything; returns how many were taken.
    std::size_t discardAll() {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        const std::size_t tail = tail_.load(std::memory_order_acquire);
        head_.store(tail, std::memory_order_release);
        return tail - head;
    }

private:
    std::size_t mask_ = 0;
    std::unique_ptr<uint32_t[]> slots_;
    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::size_t> tail_{0};
};
