// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi_wake.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

MidiWake::MidiWake() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

MidiWake::~MidiWake() {
    if (fd_ >= 0) ::close(fd_);
}

void MidiWake::signal() {
    if (fd_ < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
}

void MidiWake::drain() {
    if (fd_ < 0) return;
    uint64_t count = 0;
    // One read takes the whole count and sets it to zero, so several signals make one wake; with
    // none pending the non-blocking descriptor returns at once.
    [[maybe_unused]] const ssize_t n = ::read(fd_, &count, sizeof count);
}
