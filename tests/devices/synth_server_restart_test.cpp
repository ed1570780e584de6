// The built-in synth when its JACK server goes away, and on a new server of another rate.
#include "devices/synth_engine.h"
#include "devices/synth_jack_audio.h"
#include "devices/synth_output.h"
#include "jack_audio_probe.h"
#include "jack_midi_probe.h"
#include "midi_test_util.h"
#include "synth_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

using namespace korvane::test;
using namespace std::chrono_literals;

namespace {

TEST(SynthServerRestart, ClosesAfterTheServerWentAwayAndPlaysOnANewServerOfAnotherRate) {
    const std::string name = "korvane-synth-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    SynthOutput synth(synthOptions(false, {}, {}));
    {
        JackServerProcess first(name, 48000, 256);
        ASSERT_TRUE(first.start());
        ASSERT_EQ(synth.open(), MMSYSERR_NOERROR) << synth.errorText();
        ASSERT_NE(synth.jack(), nullptr);
        EXPECT_EQ(synth.engine()->sampleRate(), 48000);
        synth.send(kOrgan);
        synth.send(kNoteOn);
        first.stop();
        ASSERT_TRUE(eventually([&] { return synth.jack()->serverGone(); }));
        EXPECT_NE(synth.status().find("server has gone"), std::string::npos) << synth.status();
        EXPECT_EQ(synth.send(kNoteOff), MMSYSERR_NOERROR); // queued, never waits
        EXPECT_EQ(synth.close(), MMSYSERR_NOERROR);
    }
    EXPECT_EQ(synth.open(), SYNTHERR_NOAUDIO) << "opened with no server and no drivers";

    JackServerProcess second(name, 44100, 128);
    ASSERT_TRUE(second.start());
    JackAudioProbe ear;
    ASSERT_TRUE(ear.open());
    ASSERT_EQ(synth.open(), MMSYSERR_NOERROR) << synth.errorText();
    EXPECT_EQ(synth.engine()->sampleRate(), 44100);
    ASSERT_TRUE(ear.connectFrom(synth.jack()->leftPortName(), synth.jack()->rightPortName()));
    const uint32_t start = ear.frameNow();
    synth.send(kNoteOn);
    const auto heard = ear.waitFor(
        [&](const AudioPeriod& p) {
            return framesBetween(start, p.frame) >= 0 && p.rms > kSounding;
        },
        10s);
    EXPECT_TRUE(heard) << "no sound on the new server; " << synth.status();
    EXPECT_EQ(synth.close(), MMSYSERR_NOERROR);
}

} // namespace
