// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in synth when its JACK server goes away, and on a new server of another rate: the
// synth hosted on a client of the test's own, and the synth picked as an output of the MIDI
// layer.
#include "devices/midi/midi_handle_output.h"
#include "devices/midi/midi_layer.h"
#include "devices/synth/synth_engine.h"
#include "devices/synth/synth_output.h"
#include "jack_audio_probe.h"
#include "jack_midi_probe.h"
#include "midi_test_util.h"
#include "saved_output.h"
#include "synth_jack_host.h"
#include "synth_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

using namespace korvane::test;
using namespace std::chrono_literals;

namespace {

// The synth opened at the host's rate, rendered by the host from now on.
std::unique_ptr<SynthJackHost> hostAtItsRate(SynthOutput& synth) {
    std::string why;
    auto host = SynthJackHost::connect(why);
    EXPECT_TRUE(host) << why;
    if (!host) return nullptr;
    SynthOptions options = synthOptions(true, kSetUpSoundFont);
    options.externalRate = host->sampleRate();
    synth.configure(options);
    EXPECT_EQ(synth.open(), MMSYSERR_NOERROR) << synth.errorText();
    EXPECT_TRUE(host->start(synth, why)) << why;
    return host;
}

TEST(SynthServerRestart, ClosesAfterTheServerWentAwayAndPlaysOnANewServerOfAnotherRate) {
    const std::string name = privateServerName("syn");
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    SynthOutput synth;
    {
        JackServerProcess first(name, 48000, 256);
        ASSERT_TRUE(first.start());
        std::unique_ptr<SynthJackHost> host = hostAtItsRate(synth);
        ASSERT_TRUE(host && synth.isOpen());
        EXPECT_EQ(synth.engine()->sampleRate(), 48000);
        synth.send(kOrgan);
        synth.send(kNoteOn);
        // The host goes before its server: a client of the test's own left on a server that
        // died can hold libjack's lock for ever, and the next open in this process waits for it
        // (seen on loaded cores). The synth is no JACK client; the server's going is the same to
        // it.
        host.reset();
        first.stop();
        EXPECT_EQ(synth.send(kNoteOff), MMSYSERR_NOERROR); // queued, never waits
        EXPECT_EQ(synth.close(), MMSYSERR_NOERROR);
    }
    std::string why;
    EXPECT_FALSE(SynthJackHost::connect(why)) << "a client with no server";
    EXPECT_EQ(why, "No JACK server runs");

    JackServerProcess second(name, 44100, 128);
    ASSERT_TRUE(second.start());
    JackAudioProbe ear;
    ASSERT_TRUE(ear.open());
    const SynthEngine* engine = synth.engine();
    std::unique_ptr<SynthJackHost> host = hostAtItsRate(synth);
    ASSERT_TRUE(host && synth.isOpen());
    EXPECT_EQ(synth.engine(), engine) << "the soundfont was loaded again";
    EXPECT_EQ(synth.engine()->sampleRate(), 44100);
    ASSERT_TRUE(ear.connectFrom(host->leftPortName(), host->rightPortName()));
    const uint32_t start = ear.frameNow();
    synth.send(kNoteOn);
    const auto heard = ear.waitFor(
        [&](const AudioPeriod& p) {
            return framesBetween(start, p.frame) >= 0 && p.rms > kSounding;
        },
        10s);
    EXPECT_TRUE(heard) << "no sound on the new server; " << synth.status();
    host.reset();
    EXPECT_EQ(synth.close(), MMSYSERR_NOERROR);
}

// Picked as an output: its ports are on our one client, which comes back with the server; the
// synth follows it there at the new rate and plays without being picked again.
TEST(SynthServerRestart, AsAnOutputItFollowsOurClientToANewServerOfAnotherRate) {
    const std::string name = privateServerName("synl");
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    midiSetSynthSoundFont(kSetUpSoundFont);
    HMIDIOUT handle = 0;
    {
        JackServerProcess first(name, 48000, 256);
        ASSERT_TRUE(first.start());
        midiOutGetNumDevs();
        const auto id = findSavedOutput("Korvane synth");
        ASSERT_TRUE(id);
        ASSERT_EQ(midiOutOpen(&handle, *id, 0, 0, 0), MMSYSERR_NOERROR);
        EXPECT_TRUE(midiDiagnostics().connected);
        midiOutShortMsg(handle, kOrgan);
        midiOutShortMsg(handle, kNoteOn);
        first.stop();
        ASSERT_TRUE(eventually([] { return !midiDiagnostics().connected; }));
        EXPECT_EQ(midiOutShortMsg(handle, kNoteOff), MMSYSERR_NOERROR); // never waits
    }
    JackServerProcess second(name, 44100, 128);
    ASSERT_TRUE(second.start());
    ASSERT_TRUE(eventually([] { return midiDiagnostics().connected; }, 15s))
        << midiDiagnostics().lastError;
    JackAudioProbe ear;
    ASSERT_TRUE(ear.open());
    ASSERT_TRUE(ear.connectFrom("Korvane:synth_out_L", "Korvane:synth_out_R"));
    const uint32_t start = ear.frameNow();
    ASSERT_EQ(midiOutShortMsg(handle, kNoteOn), MMSYSERR_NOERROR);
    const auto heard = ear.waitFor(
        [&](const AudioPeriod& p) {
            return framesBetween(start, p.frame) >= 0 && p.rms > kSounding;
        },
        10s);
    EXPECT_TRUE(heard) << "no sound on the new server";
    EXPECT_EQ(midiOutReset(handle), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutClose(handle), MMSYSERR_NOERROR);
    EXPECT_FALSE(ear.portExists("Korvane:synth_out_L"));
}

} // namespace
