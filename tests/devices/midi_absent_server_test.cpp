// SPDX-License-Identifier: GPL-3.0-or-later
// No JACK server runs under the name the tests see (and this machine has no ALSA sequencer):
// no devices from JACK (the built-in synth stays), clear errors, no exception, no hang.
#include "devices/midi/midi_handle_output.h"
#include "devices/midi/midi_layer.h"
#include "devices/mmsystem.h"
#include "midi_test_util.h"

#include <gtest/gtest.h>

using namespace korvane::test;

TEST(MidiWithoutJack, OffersNoJackDevicesAndFailsCleanly) {
    const uint32_t n = midiOutGetNumDevs();
    const MidiDiagnostics d = midiDiagnostics();
    EXPECT_FALSE(d.jackLive);
    if (!d.alsaLive) {
        // Without ALSA and JACK only the built-in synth is left, playing on its own audio.
        EXPECT_EQ(n, 1u);
        EXPECT_EQ(deviceName(0), "Korvane synth");
    }
    HMIDIOUT handle = 0;
    EXPECT_EQ(midiOutOpen(&handle, n, 0, 0, 0), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(midiOutShortMsg(handle, pack(0x90, 1, 1)), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midiOutGetNumDevs(), n) << "asking again changes nothing";
    EXPECT_NE(errorText(MIDIERR_NOJACK).find("JACK server is not running"), std::string::npos);
    EXPECT_TRUE(midiDiagnostics().openDestination.empty());
}

TEST(MidiWithoutJack, AnEarlyConnectGivesTheSameAnswer) {
    midiConnectEarly();
    const uint32_t n = midiOutGetNumDevs();
    const MidiDiagnostics d = midiDiagnostics();
    EXPECT_FALSE(d.jackLive);
    if (!d.alsaLive) {
        EXPECT_EQ(n, 1u);
    }
    EXPECT_NE(d.lastError.find("JACK"), std::string::npos) << d.lastError;
}
