// SPDX-License-Identifier: GPL-3.0-or-later
// What the output sent to the test's JACK client, read up to a marker: a message sent after
// everything else shows that all before it has arrived.
#pragma once

#include "devices/midi/midi_handle_output.h"
#include "devices/mmsystem.h"
#include "jack_midi_probe.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;
using Messages = std::vector<Bytes>;

struct MarkedMessages {
    bool seen = false; // a marker arrived
    Messages got;      // what came before it (all that came when none arrived), markers left out
};

// Sends marker number `++markers` on `handle`, waits up to 5 s for it at `probe` while the event
// loop runs, and clears the probe. A message written in a cycle the server ran late can be lost
// on the way (the soak counts such losses apart): when the server reported a late cycle during
// the wait, another marker goes, twice at most.
inline MarkedMessages receiveUpToMarker(HMIDIOUT handle, korvane::test::JackMidiProbe& probe,
                                        int& markers) {
    std::vector<Bytes> sentMarkers;
    MarkedMessages r;
    for (int attempt = 0; attempt < 3 && !r.seen; ++attempt) {
        const uint64_t lateBefore = midiDiagnostics().jackXruns;
        const Bytes marker{0xBF, 0x77, static_cast<uint8_t>(++markers & 0x7F)};
        sentMarkers.push_back(marker);
        EXPECT_EQ(midiOutShortMsg(handle,
                                  marker[0] | uint32_t{marker[1]} << 8 | uint32_t{marker[2]} << 16),
                  MMSYSERR_NOERROR);
        r.seen = QTest::qWaitFor(
            [&] {
                r.got = probe.messages();
                return !r.got.empty() && r.got.back() == marker;
            },
            5000);
        if (!r.seen && midiDiagnostics().jackXruns == lateBefore) break;
    }
    std::erase_if(r.got, [&](const Bytes& m) {
        return std::find(sentMarkers.begin(), sentMarkers.end(), m) != sentMarkers.end();
    });
    probe.clear();
    return r;
}
