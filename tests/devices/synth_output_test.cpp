// The built-in synth with the audio rendered by the test itself (as a shared audio client
// would): loading, the queue, the messages it takes and refuses, and the soundfont choice.
#include "devices/synth/synth_engine.h"
#include "devices/synth/synth_output.h"
#include "devices/synth/synth_soundfont.h"
#include "midi_test_util.h"
#include "synth_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <unistd.h>

using namespace korvane::test;

namespace {

constexpr uint32_t kPeriod = 256;

class SynthRendered : public ::testing::Test {
protected:
    SynthOutput synth{synthOptions(true)};
    std::vector<float> left = std::vector<float>(kPeriod), right = std::vector<float>(kPeriod);

    float render() {
        synth.process(kPeriod, left.data(), right.data());
        return rmsOf(left, right);
    }
    void waitUntilLoaded() {
        ASSERT_TRUE(synth.engine()->waitLoaded(20000)) << synth.engine()->error();
    }
};

TEST_F(SynthRendered, NotesSentWhileTheSoundFontLoadsPlayOnceItHas) {
    ASSERT_EQ(synth.open(), MMSYSERR_NOERROR) << synth.errorText();
    const bool wasLoading = synth.engine()->load() == SynthEngine::Load::Loading;
    EXPECT_EQ(synth.send(kOrgan), MMSYSERR_NOERROR);
    EXPECT_EQ(synth.send(kNoteOn), MMSYSERR_NOERROR);
    while (synth.engine()->load() == SynthEngine::Load::Loading)
        ASSERT_LT(render(), kSilent) << "sound before the soundfont loaded";
    ASSERT_EQ(synth.engine()->load(), SynthEngine::Load::Ready) << synth.engine()->error();
    float loudest = 0;
    for (int i = 0; i < 4; ++i)
        loudest = std::max(loudest, render());
    EXPECT_GT(loudest, kSounding) << "the note queued " << (wasLoading ? "while" : "after")
                                  << " loading did not play";
    EXPECT_EQ(synth.dropped(), 0u);
}

TEST_F(SynthRendered, TakesEveryChannelMessageAndRefusesWhatIsNotMidi) {
    ASSERT_EQ(synth.open(), MMSYSERR_NOERROR);
    const std::pair<uint32_t, MMRESULT> cases[] = {
        {pack(0x90, 60, 100), MMSYSERR_NOERROR}, {pack(0x80, 60, 0), MMSYSERR_NOERROR},
        {pack(0xA3, 60, 50), MMSYSERR_NOERROR},  {pack(0xBF, 7, 100), MMSYSERR_NOERROR},
        {pack(0xC9, 5), MMSYSERR_NOERROR},       {pack(0xD0, 33), MMSYSERR_NOERROR},
        {pack(0xE0, 0, 64), MMSYSERR_NOERROR},   {pack(0xF8), MMSYSERR_NOERROR},
        {pack(0x3C, 0x40), MIDIERR_BADMESSAGE},  {pack(0x90, 0x3C, 0x80), MIDIERR_BADMESSAGE},
        {pack(0xF0), MIDIERR_BADMESSAGE},        {0, MIDIERR_BADMESSAGE},
    };
    for (const auto& [message, result] : cases)
        EXPECT_EQ(synth.send(message), result) << std::hex << message;
    waitUntilLoaded();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(std::isfinite(render()));
    EXPECT_EQ(synth.close(), MMSYSERR_NOERROR);
    EXPECT_EQ(synth.send(kNoteOn), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(synth.reset(), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(synth.close(), MMSYSERR_INVALHANDLE);
}

TEST_F(SynthRendered, AFullQueueDropsAndCountsWithoutWaiting) {
    ASSERT_EQ(synth.open(), MMSYSERR_NOERROR);
    // Nothing renders, so nothing leaves the queue.
    constexpr int kMore = 10;
    for (int i = 0; i < 8192 + kMore; ++i)
        ASSERT_EQ(synth.send(pack(0xB0, 1, i & 0x7F)), MMSYSERR_NOERROR);
    EXPECT_EQ(synth.dropped(), uint64_t{kMore});
    waitUntilLoaded();
    render(); // the queue empties once the audio runs
    EXPECT_EQ(synth.send(kNoteOn), MMSYSERR_NOERROR);
    EXPECT_EQ(synth.dropped(), uint64_t{kMore});
}

TEST_F(SynthRendered, ResetAndCloseSilenceAtOnceAndTheSoundFontStaysLoaded) {
    ASSERT_EQ(synth.open(), MMSYSERR_NOERROR);
    waitUntilLoaded();
    const SynthEngine* engine = synth.engine();
    for (uint32_t m : {kOrgan, kSustainOn, kNoteOn, kNoteOff})
        synth.send(m);
    EXPECT_GT(render(), kSounding);
    synth.reset();
    EXPECT_LT(render(), kSilent) << "the sustained note sounds on after the reset";
    synth.send(kNoteOn);
    EXPECT_GT(render(), kSounding);
    synth.send(kNoteOff);
    int periods = 0;
    while (render() >= kSilent && periods < 200)
        ++periods;
    EXPECT_LT(periods, 200) << "the note rings on after its note off: sustain still down";

    synth.send(kNoteOn);
    EXPECT_GT(render(), kSounding);
    ASSERT_EQ(synth.close(), MMSYSERR_NOERROR); // without a reset before it
    synth.send(kNoteOn);                        // refused: closed
    ASSERT_EQ(synth.open(), MMSYSERR_NOERROR);
    EXPECT_EQ(synth.engine(), engine) << "the soundfont was loaded again";
    EXPECT_EQ(synth.engine()->load(), SynthEngine::Load::Ready);
    EXPECT_LT(render(), kSilent) << "a note of the last session sounds after the open";
}

std::string writeFile(const std::string& name, const std::string& bytes) {
    const std::string path = ::testing::TempDir() + name + std::to_string(getpid());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(SynthSoundFont, ChoosesTheNamedOneOrTheFirstInstalledAndSaysWhyNot) {
    const std::string installed = chooseSoundFont({}).path;
    ASSERT_FALSE(installed.empty()) << "no General MIDI soundfont installed (scripts/setup.sh)";
    EXPECT_EQ(chooseSoundFont(installed, {}).path, installed) << "a named soundfont is used";

    const std::string text = writeFile("not-a-soundfont", "RIFF? no, just text\n");
    struct Row {
        std::string configured;
        std::vector<std::string> candidates;
        std::string chosen, errorMentions;
    };
    const Row rows[] = {
        {"", {"/nowhere/a.sf2", installed}, installed, ""},
        {"", {text, installed}, installed, ""},
        {"", {}, "", "timgm6mb-soundfont"},
        {"", {"/nowhere/a.sf2", text}, "", "No General MIDI soundfont"},
        {"/nowhere/mine.sf2", {installed}, "", "/nowhere/mine.sf2"},
        {text, {installed}, "", "not a soundfont"},
    };
    for (const Row& r : rows) {
        const SoundFontChoice c = chooseSoundFont(r.configured, r.candidates);
        EXPECT_EQ(c.path, r.chosen) << "configured '" << r.configured << "'";
        EXPECT_NE(c.error.find(r.errorMentions), std::string::npos) << c.error;
        EXPECT_EQ(c.error.empty(), !r.chosen.empty());
    }
    std::remove(text.c_str());
}

TEST(SynthSoundFont, OpenFailsWithItsTextWhenTheSoundFontIsMissing) {
    SynthOutput synth(synthOptions(true, "/nowhere/mine.sf2"));
    EXPECT_EQ(synth.open(), SYNTHERR_NOSOUNDFONT);
    EXPECT_FALSE(synth.isOpen());
    EXPECT_NE(synth.errorText().find("/nowhere/mine.sf2"), std::string::npos) << synth.errorText();
    EXPECT_NE(std::string(synthErrorText(SYNTHERR_NOSOUNDFONT)).find("SoundFont="),
              std::string::npos);
    EXPECT_EQ(synth.send(kNoteOn), MMSYSERR_INVALHANDLE);
}

TEST(SynthSoundFont, ADamagedSoundFontFailsTheNextOpenWithItsText) {
    // A good header and nothing behind it: accepted at the open, refused by the loader.
    const std::string broken = writeFile("broken.sf2", std::string("RIFF\x04\0\0\0sfbk", 12));
    SynthOutput synth(synthOptions(true, broken));
    ASSERT_EQ(synth.open(), MMSYSERR_NOERROR) << synth.errorText();
    EXPECT_FALSE(synth.engine()->waitLoaded(20000));
    EXPECT_EQ(synth.engine()->load(), SynthEngine::Load::Failed);
    EXPECT_EQ(synth.send(kNoteOn), MMSYSERR_NOERROR); // dropped: never waits
    EXPECT_NE(synth.status().find("could not be loaded"), std::string::npos) << synth.status();
    ASSERT_EQ(synth.close(), MMSYSERR_NOERROR);
    EXPECT_EQ(synth.open(), SYNTHERR_NOSOUNDFONT);
    EXPECT_NE(synth.errorText().find(broken), std::string::npos) << synth.errorText();
    std::remove(broken.c_str());
}

} // namespace
