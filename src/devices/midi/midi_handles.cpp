// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi_handles.h"

#include <algorithm>

// Passes messages to a port and notes only those it accepted, which is what reset() later relies
// on to end sounding notes. MidiHandleTable owns the outputs in a vector, so a pointer from find()
// holds only until the next add() or remove().
MMRESULT OpenOutput::send(const uint8_t* bytes, std::size_t size) {
    const MMRESULT r = port->send(bytes, size);
    if (r == MMSYSERR_NOERROR) notes.accepted(bytes, size);
    return r;
}

MMRESULT OpenOutput::reset(const MidiResetObserver& sent) {
    MMRESULT first = MMSYSERR_NOERROR;
    auto keep = [&first](MMRESULT r) {
        // A destination that is not there has nothing of ours sounding to silence: not a
        // failure of the reset. A server that is down is still told, as it is for every send.
        if (r == MIDIERR_NOTREADY) return;
        if (first == MMSYSERR_NOERROR) first = r;
    };
    auto tell = [&keep, &sent](const uint8_t* bytes, MMRESULT r) {
        // Packs the status into the low byte: note off for channel 2, note 60 is 82 3C 00, told as
        // 0x003C82.
        if (sent) sent(bytes[0] | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16), r);
        keep(r);
    };
    for (uint8_t ch = 0; ch < 16; ++ch)
        for (uint8_t note = 0; note < 128; ++note)
            if (notes.sounding(ch, note)) {
                const uint8_t off[3] = {static_cast<uint8_t>(0x80 | ch), note, 0};
                // Going through send() lets the tracker see an accepted note off, while a refused
                // one leaves the note tracked.
                tell(off, send(off, 3));
            }
    for (uint8_t ch = 0; ch < 16; ++ch) {
        const uint8_t sustainOff[3] = {static_cast<uint8_t>(0xB0 | ch), 64, 0};
        const uint8_t allNotesOff[3] = {static_cast<uint8_t>(0xB0 | ch), 123, 0};
        tell(sustainOff, send(sustainOff, 3));
        tell(allNotesOff, send(allNotesOff, 3));
    }
    keep(port->reset());
    return first;
}

HMIDIOUT MidiHandleTable::add(OpenOutput output) {
    // Counts up from 1 and does not reuse a removed number, so a stale handle finds nothing; 0
    // stands for no handle.
    output.handle = next_++;
    lastOpened_ = output.handle;
    outputs_.push_back(std::move(output));
    return lastOpened_;
}

OpenOutput* MidiHandleTable::find(HMIDIOUT handle) {
    for (auto& o : outputs_)
        if (handle != 0 && o.handle == handle) return &o;
    return nullptr;
}

bool MidiHandleTable::remove(HMIDIOUT handle) {
    auto it = std::find_if(outputs_.begin(), outputs_.end(),
                           [handle](const auto& o) { return handle != 0 && o.handle == handle; });
    if (it == outputs_.end()) return false;
    it->port->close();
    outputs_.erase(it);
    // Does not fall back to an earlier output: with 1 and 2 open, removing 2 gives 0.
    if (lastOpened_ == handle) lastOpened_ = 0;
    return true;
}
