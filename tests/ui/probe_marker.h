// What the output sent to the test's JACK client, read up to a marker: a message sent after
// everything else shows that all before it has arrived.
#pragma once

#include "devices/mmsystem.h"
#include "jack_midi_probe.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;
using Messages = std::vector<Bytes>;

struct MarkedMessages {
    bool seen = false; // the marker arrived within 5 s
    Messages got;      // what came before it (all that came when it did not arrive)
};

// Sends marker number `++markers` on `handle`, waits for it at `probe` while the event loop runs,
// and clears the probe.
inline MarkedMessages receiveUpToMarker(HMIDIOUT handle, korvane::test::JackMidiProbe& probe,
                                        int& markers) {
    const Bytes marker{0xBF, 0x77, static_cast<uint8_t>(++markers & 0x7F)};
    EXPECT_EQ(
        midiOutShortMsg(handle, marker[0] | uint32_t{marker[1]} << 8 | uint32_t{marker[2]} << 16),
        MMSYSERR_NOERROR);
    MarkedMessages r;
    r.seen = QTest::qWaitFor(
        [&] {
            r.got = probe.messages();
            return !r.got.empty() && r.got.back() == marker;
        },
        5000);
    if (r.seen) r.got.pop_back();
    probe.clear();
    return r;
}
