// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor's words for short messages, and its tap in front of an output.
#include "core/midi_decode.h"
#include "core/midi_tap.h"
#include "core/translation.h"
#include "recording_output.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Table rows pair a packed message with its expected hex and wording, and a second test puts a tap
// between the retrying sender and a recording output. The hex shows as many bytes as the message
// has: two for a program change, one for F8. The channel is the status byte's low nibble plus one,
// so 9F is channel 16, and pitch bend takes its low seven bits first, so 00 40 is 64 x 128 = 8192.
TEST(MidiDecode, EveryKindOfChannelMessage) {
    struct Row {
        ShortMessage message;
        const char* hex;
        const char* words;
    } rows[] = {
        {packShortMessage(0xB0, 1, 64), "B0 01 40", "CC 1 = 64, channel 1"},
        {packShortMessage(0xE0, 0, 64), "E0 00 40", "Pitch bend 8192, channel 1"},
        {packShortMessage(0xE3, 0x7F, 0x7F), "E3 7F 7F", "Pitch bend 16383, channel 4"},
        {packShortMessage(0x90, 60, 100), "90 3C 64", "Note on 60 velocity 100, channel 1"},
        {packShortMessage(0x9F, 60, 0), "9F 3C 00", "Note on 60 velocity 0 (note off), channel 16"},
        {packShortMessage(0x80, 60, 64), "80 3C 40", "Note off 60 velocity 64, channel 1"},
        {packShortMessage(0xA2, 60, 30), "A2 3C 1E", "Poly pressure 60 = 30, channel 3"},
        {packShortMessage(0xC9, 5, 0), "C9 05", "Program 5, channel 10"},
        {packShortMessage(0xD0, 30, 0), "D0 1E", "Channel pressure 30, channel 1"},
        {packShortMessage(0xB5, 121, 0), "B5 79 00",
         "CC 121 = 0 (reset all controllers), channel 6"},
        {packShortMessage(0xF8, 0, 0), "F8", "System message F8"},
        {packShortMessage(0x3C, 1, 2), "3C 01 02", "Not a status byte: 3C 01 02"},
    };
    for (const auto& r : rows) {
        // Each check prints the other column on failure, which identifies the row.
        EXPECT_EQ(shortMessageHex(r.message), r.hex) << r.words;
        EXPECT_EQ(decodeShortMessage(r.message), r.words) << r.hex;
    }
}

TEST(MonitorTap, KeepsWhatWentOutAndWhatWasDropped) {
    RecordingOutput out;
    MonitorTap tap(out, 2);
    // The two refusals must leave no entry in the tap: the retries below end in one monitored
    // message, not three.
    out.refuseNext = 2;
    EXPECT_TRUE(sendShortWithRetry(tap, 0x4001B0)); // refused twice, then accepted
    out.refuseForever = true;
    EXPECT_FALSE(sendShortWithRetry(tap, 0x00)); // given up on
    out.refuseForever = false;
    EXPECT_EQ(out.accepted, std::vector<ShortMessage>{0x4001B0});
    EXPECT_EQ(out.dropped, std::vector<ShortMessage>{0x00}); // passed on to the real output
    tap.sendShortMessage(0x90); // the monitor's room (2) is full: missed, but sent
    EXPECT_EQ(out.accepted.size(), 2u);

    std::vector<MonitoredMessage> seen;
    tap.drain(seen);
    // An assertion rather than an expectation, because the lines below index into seen.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].message, 0x4001B0u);
    EXPECT_FALSE(seen[0].dropped);
    EXPECT_TRUE(seen[1].dropped);
    // Not strictly less, since two messages close together may carry the same clock reading.
    EXPECT_LE(seen[0].timeNs, seen[1].timeNs);
    EXPECT_EQ(tap.sent(), 2u);
    EXPECT_EQ(tap.dropped(), 1u);
    // The counters add up: 2 sent and 1 dropped make 3 events, of which 2 were kept for the
    // monitor and 1 was missed.
    EXPECT_EQ(tap.missed(), 1u);

    tap.sendShortMessage(0x91); // room again after the drain
    seen.clear();
    tap.drain(seen);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, 0x91u);
}

} // namespace
