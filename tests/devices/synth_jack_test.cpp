// The built-in synth on a real JACK server (dummy driver), heard by a JACK audio client of the
// test connected to the synth's ports.
#include "devices/synth_engine.h"
#include "devices/synth_jack_audio.h"
#include "devices/synth_output.h"
#include "jack_audio_probe.h"
#include "jack_midi_probe.h"
#include "midi_test_util.h"
#include "synth_test_util.h"

#include <gtest/gtest.h>

#include <functional>

using namespace korvane::test;
using namespace std::chrono_literals;

namespace {

class SynthJack : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(jackServerRuns()) << "the JACK fixture server is not running";
        ASSERT_TRUE(ear.open());
    }
    void open() {
        ASSERT_EQ(synth.open(), MMSYSERR_NOERROR) << synth.errorText();
        ASSERT_NE(synth.jack(), nullptr) << "not on JACK: " << synth.status();
        ASSERT_TRUE(ear.connectFrom(synth.jack()->leftPortName(), synth.jack()->rightPortName()));
    }
    // The first period that starts at or after `frame` and meets `meets`.
    std::optional<AudioPeriod> after(uint32_t frame, const std::function<bool(float)>& meets,
                                     std::chrono::milliseconds timeout = 10s) {
        return ear.waitFor(
            [&](const AudioPeriod& p) {
                return framesBetween(frame, p.frame) >= 0 && meets(p.rms);
            },
            timeout);
    }
    std::optional<AudioPeriod> sounding(uint32_t frame) {
        return after(frame, [](float rms) { return rms > kSounding; });
    }
    std::optional<AudioPeriod> silent(uint32_t frame) {
        return after(frame, [](float rms) { return rms < kSilent; });
    }
    int64_t periodsSince(uint32_t frame, const AudioPeriod& p) const {
        return framesBetween(frame, p.frame) / ear.bufferSize();
    }

    JackAudioProbe ear;
    SynthOutput synth;
};

TEST_F(SynthJack, PortsAreConnectedToPlaybackAtOpenAndGoneAtClose) {
    const std::vector<std::string> playback = ear.playbackPorts();
    ASSERT_GE(playback.size(), 2u) << "the dummy server has no playback ports";
    ASSERT_EQ(synth.open(), MMSYSERR_NOERROR) << synth.errorText();
    ASSERT_NE(synth.jack(), nullptr);
    const std::string left = synth.jack()->leftPortName(), right = synth.jack()->rightPortName();
    EXPECT_EQ(left.substr(0, 7), "Korvane");
    EXPECT_EQ(left.substr(left.find(':')), ":synth_out_L");
    EXPECT_EQ(right.substr(right.find(':')), ":synth_out_R");
    EXPECT_EQ(ear.connections(left), std::vector<std::string>{playback[0]});
    EXPECT_EQ(ear.connections(right), std::vector<std::string>{playback[1]});
    EXPECT_NE(synth.status().find("synth_out_L"), std::string::npos) << synth.status();

    ASSERT_EQ(synth.close(), MMSYSERR_NOERROR);
    EXPECT_FALSE(ear.portExists(left));
    EXPECT_FALSE(ear.portExists(right));
    EXPECT_EQ(synth.jack(), nullptr);
}

struct Ending {
    const char* name;
    bool sustain;                          // the pedal is down while the note is played
    std::function<void(SynthOutput&)> end; // what should silence it
    int64_t withinPeriods;                 // silent this many periods later at the latest
};

TEST_F(SynthJack, ANoteSoundsAndEachWayOfEndingItSilences) {
    // An organ holds its note at full level while the key is down and releases in ~0.2 s.
    const auto panic = [](SynthOutput& s) {
        for (uint8_t c = 0; c < 16; ++c)
            s.send(pack(0xB0 + c, 0x79, 0));
    };
    const Ending rows[] = {
        {"note off", false, [](SynthOutput& s) { s.send(kNoteOff); }, 94},
        {"note on, velocity 0", false, [](SynthOutput& s) { s.send(pack(0x90, 60, 0)); }, 94},
        {"reset", false, [](SynthOutput& s) { s.reset(); }, 3},
        {"reset of a sustained note", true, [](SynthOutput& s) { s.reset(); }, 3},
        {"panic (reset all controllers) on a sustained note", true, panic, 94},
    };
    open();
    for (const Ending& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(synth.send(kOrgan), MMSYSERR_NOERROR);
        if (row.sustain) {
            ASSERT_EQ(synth.send(kSustainOn), MMSYSERR_NOERROR);
        }
        uint32_t start = ear.frameNow();
        ASSERT_EQ(synth.send(kNoteOn), MMSYSERR_NOERROR);
        // The first note waits for the soundfont, which loads at the first open.
        ASSERT_TRUE(sounding(start)) << "no sound from the note on; " << synth.status();
        if (row.sustain) {
            start = ear.frameNow();
            synth.send(kNoteOff);
            const auto later = after(start + 60 * ear.bufferSize(), [](float) { return true; });
            ASSERT_TRUE(later);
            EXPECT_GT(later->rms, kSounding) << "the pedal did not hold the note";
        }
        start = ear.frameNow();
        row.end(synth);
        const auto quiet = silent(start);
        ASSERT_TRUE(quiet) << "still sounding";
        EXPECT_LE(periodsSince(start, *quiet), row.withinPeriods);
        // And it stays silent: the next period too.
        const auto next = after(quiet->frame + 1, [](float) { return true; });
        ASSERT_TRUE(next);
        EXPECT_LT(next->rms, kSilent);
    }
    EXPECT_EQ(synth.dropped(), 0u);
}

TEST_F(SynthJack, ClosingSilencesAndTheNextOpenPlaysAtOnce) {
    open();
    uint32_t start = ear.frameNow();
    synth.send(kOrgan);
    synth.send(kNoteOn);
    ASSERT_TRUE(sounding(start));
    const SynthEngine* engine = synth.engine();
    ASSERT_EQ(synth.close(), MMSYSERR_NOERROR); // no reset: closing alone must silence

    open();
    EXPECT_EQ(synth.engine(), engine) << "the soundfont was loaded again";
    start = ear.frameNow();
    const auto first = after(start, [](float) { return true; });
    ASSERT_TRUE(first);
    EXPECT_LT(first->rms, kSilent) << "the note of the last session sounds on";
    start = ear.frameNow();
    synth.send(kNoteOn);
    const auto note = sounding(start);
    ASSERT_TRUE(note);
    EXPECT_LE(periodsSince(start, *note), 3) << "the loaded soundfont did not play at once";
    synth.reset();
}

} // namespace
