// The built-in synth where no JACK server runs: it falls back to FluidSynth's drivers, and with
// no audio output at all the open fails with a text that says so.
#include "devices/synth_output.h"
#include "synth_test_util.h"

#include <gtest/gtest.h>

namespace {

TEST(SynthNoAudio, OpenFailsWithItsTextWhenNoAudioOutputExists) {
    SynthOutput synth(korvane::test::synthOptions(false, {}, {}));
    EXPECT_EQ(synth.open(), SYNTHERR_NOAUDIO);
    EXPECT_FALSE(synth.isOpen());
    EXPECT_NE(synth.errorText().find("No JACK server runs"), std::string::npos)
        << synth.errorText();
    EXPECT_NE(std::string(synthErrorText(SYNTHERR_NOAUDIO)).find("no audio output"),
              std::string::npos);
    EXPECT_EQ(synth.send(0x643C90), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(synth.close(), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(synthErrorText(MMSYSERR_ERROR), nullptr);
}

TEST(SynthNoAudio, TriesPulseAudioThenAlsaAndNamesWhatEachSaid) {
    SynthOutput synth;
    const MMRESULT r = synth.open();
    if (r == MMSYSERR_NOERROR) {
        ASSERT_NE(synth.driver(), nullptr);
        EXPECT_EQ(synth.close(), MMSYSERR_NOERROR);
        GTEST_SKIP() << "this machine has an audio output: " << synth.status();
    }
    EXPECT_EQ(r, SYNTHERR_NOAUDIO);
    for (const char* part : {"No JACK server runs", "; pulseaudio: ", "; alsa: "})
        EXPECT_NE(synth.errorText().find(part), std::string::npos) << synth.errorText();
}

} // namespace
