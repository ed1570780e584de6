// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in synth where no JACK server runs: it plays through FluidSynth's drivers, and with
// no audio output at all the open fails with a text that says so.
#include "devices/midi/midi_layer.h"
#include "devices/synth/synth_output.h"
#include "midi_test_util.h"
#include "saved_output.h"
#include "synth_test_util.h"

#include <gtest/gtest.h>

namespace {

TEST(SynthNoAudio, OpenFailsWithItsTextWhenNoAudioOutputExists) {
    SynthOutput synth(korvane::test::synthOptions(false, {}, {}));
    EXPECT_EQ(synth.open(), SYNTHERR_NOAUDIO);
    EXPECT_FALSE(synth.isOpen());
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
    EXPECT_EQ(synth.errorText().rfind("pulseaudio: ", 0), 0u) << synth.errorText();
    EXPECT_NE(synth.errorText().find("; alsa: "), std::string::npos) << synth.errorText();
}

// Picked as an output: the list offers it all the same (nothing else to hear here), and the
// open fails with the synth's text and the reasons, as the window shows it.
TEST(SynthNoAudio, PickedAsAnOutputTheOpenFailsWithItsText) {
    using korvane::test::errorText;
    midiOutGetNumDevs();
    const auto id = korvane::test::findSavedOutput("Korvane synth");
    ASSERT_TRUE(id) << "no Korvane synth in the list without JACK";
    MidiDestinationInfo info;
    ASSERT_EQ(midiOutGetDestination(*id, &info), MMSYSERR_NOERROR);
    EXPECT_EQ(info.api, MidiApiKind::Builtin);
    HMIDIOUT handle = 0;
    const MMRESULT r = midiOutOpen(&handle, *id, 0, 0, 0);
    if (r == MMSYSERR_NOERROR) {
        midiOutClose(handle);
        GTEST_SKIP() << "this machine has an audio output";
    }
    EXPECT_EQ(r, SYNTHERR_NOAUDIO);
    EXPECT_EQ(handle, 0u);
    const std::string text = errorText(r);
    EXPECT_EQ(text.rfind(synthErrorText(SYNTHERR_NOAUDIO), 0), 0u) << text;
    for (const char* part : {"(pulseaudio: ", "; alsa: "})
        EXPECT_NE(text.find(part), std::string::npos) << text;
    EXPECT_EQ(midiOutShortMsg(handle, 0x643C90), MMSYSERR_INVALHANDLE);
}

} // namespace
