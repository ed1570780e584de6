// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in synth with the audio rendered by the test itself (as a shared audio client
// would): loading, the queue, the messages it takes and refuses, and the soundfont choice.
#include "devices/midi/midi_error_text.h"
#include "devices/mmsystem.h"
#include "devices/synth/synth_engine.h"
#include "devices/synth/synth_output.h"
#include "devices/synth/synth_soundfont.h"
#include "midi_test_util.h"
#include "synth_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <unistd.h>

using namespace korvane::test;

namespace {

// Frames in one call of process. Both buffers have this length and the loops below count in it, so
// 200 periods are 200 * 256 = 51200 frames, a little over a second at 48 kHz.
constexpr uint32_t kPeriod = 256;

// On the soundfont that the set-up script installs: how fast a note starts and ends is the
// soundfont's own.
class SynthRendered : public ::testing::Test {
protected:
    // The default serves the tests that run directly on this fixture, which googletest builds
    // without arguments. With true in synthOptions no audio device is needed, because the tests
    // call process themselves.
    explicit SynthRendered(std::string soundFont = kSetUpSoundFont)
        : synth(synthOptions(true, std::move(soundFont))) {}

    SynthOutput synth;
    std::vector<float> left = std::vector<float>(kPeriod), right = std::vector<float>(kPeriod);

    // Each call moves the synth on by one period and returns the loudness of both channels
    // together. Queued messages take effect only through these calls, so a test decides exactly
    // when they are heard.
    float render() {
        synth.process(kPeriod, left.data(), right.data());
        return rmsOf(left, right);
    }
    // Needs a successful open first, since engine() is null before loading has begun. A failed
    // ASSERT here returns from this helper only; the calling test is marked as failed but runs on.
    void waitUntilLoaded() {
        ASSERT_TRUE(synth.engine()->waitLoaded(20000)) << synth.engine()->error();
    }
};

// On the soundfont the synth picks itself on this host (the larger FluidR3, slower to load, where
// it is installed): only what holds for any soundfont.
class SynthRenderedOwnChoice : public SynthRendered {
protected:
    // The argument must be passed explicitly: left out, the base would fall back to
    // kSetUpSoundFont.
    SynthRenderedOwnChoice() : SynthRendered(std::string()) {}
};

TEST_F(SynthRenderedOwnChoice, NotesSentWhileTheSoundFontLoadsPlayOnceItHas) {
    ASSERT_EQ(synth.open(), MMSYSERR_NOERROR) << synth.errorText();
    // Read before the sends, because the background load may end at any moment. It only words the
    // failure message below; the test holds in either case.
    const bool wasLoading = synth.engine()->load() == SynthEngine::Load::Loading;
    EXPECT_EQ(synth.send(kOrgan), MMSYSERR_NOERROR);
    EXPECT_EQ(synth.send(kNoteOn), MMSYSERR_NOERROR);
    // Audio keeps running during the load, so the queued program change and note must outlast
    // periods that render nothing but silence.
    while (synth.engine()->load() == SynthEngine::Load::Loading)
        ASSERT_LT(render(), kSilent) << "sound before the soundfont loaded";
    ASSERT_EQ(synth.engine()->load(), SynthEngine::Load::Ready) << synth.engine()->error();
    // How soon and how loud a note starts is the soundfont's: a second of sound at most.
    int periods = 0;
    // Counts silent periods only and stops at the first one that is not, so periods reaches 200
    // only if the note never came.
    while (render() < kSilent && periods < 200)
        ++periods;
    EXPECT_LT(periods, 200) << "the note queued " << (wasLoading ? "while" : "after")
                            << " loading did not play";
    EXPECT_EQ(synth.dropped(), 0u);
}

TEST_F(SynthRendered, TakesEveryChannelMessageAndRefusesWhatIsNotMidi) {
    ASSERT_EQ(synth.open(), MMSYSERR_NOERROR);
    // Refused are a first byte below 0x80 (0x3C, 0), a data byte above 0x7F (0x80 as velocity),
    // and 0xF0, which starts a system exclusive message that a short message cannot hold. 0xF8 is
    // no channel message but is taken as well.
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
    // The accepted messages were queued during or just after loading, so they reach the engine in
    // the renders that follow. The samples must stay finite: one NaN or infinity would make the
    // RMS so too.
    waitUntilLoaded();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(std::isfinite(render()));
    EXPECT_EQ(synth.close(), MMSYSERR_NOERROR);
    // A closed output refuses every call, and a second close is an error too, not a silent
    // success.
    EXPECT_EQ(synth.send(kNoteOn), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(synth.reset(), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(synth.close(), MMSYSERR_INVALHANDLE);
}

TEST_F(SynthRendered, AFullQueueDropsAndCountsWithoutWaiting) {
    ASSERT_EQ(synth.open(), MMSYSERR_NOERROR);
    // Nothing renders, so nothing leaves the queue.
    constexpr int kMore = 10;
    // The queue holds 8192 messages, so the last 10 of these 8202 find it full. A drop still
    // returns MMSYSERR_NOERROR and shows only in dropped(). The mask keeps the data byte within 0
    // to 127, as i = 128 gives 0; a larger value would be refused instead of queued.
    for (int i = 0; i < 8192 + kMore; ++i)
        ASSERT_EQ(synth.send(pack(0xB0, 1, i & 0x7F)), MMSYSERR_NOERROR);
    EXPECT_EQ(synth.dropped(), uint64_t{kMore});
    // Messages stay queued while the soundfont loads, so a render before this point would not make
    // room.
    waitUntilLoaded();
    render(); // the queue empties once the audio runs
    EXPECT_EQ(synth.send(kNoteOn), MMSYSERR_NOERROR);
    // Still 10: the new note found room, and emptying the queue does not set the count back.
    EXPECT_EQ(synth.dropped(), uint64_t{kMore});
}

TEST_F(SynthRendered, ResetAndCloseSilenceAtOnceAndTheSoundFontStaysLoaded) {
    ASSERT_EQ(synth.open(), MMSYSERR_NOERROR);
    waitUntilLoaded();
    // Kept to compare after the second open: the same engine means that closing did not discard
    // the loaded soundfont.
    const SynthEngine* engine = synth.engine();
    // The note off comes while the pedal is down, so the note sounds on through the pedal alone.
    // The reset below must therefore end a note whose key is already up.
    for (uint32_t m : {kOrgan, kSustainOn, kNoteOn, kNoteOff})
        synth.send(m);
    EXPECT_GT(render(), kSounding);
    synth.reset();
    EXPECT_LT(render(), kSilent) << "the sustained note sounds on after the reset";
    synth.send(kNoteOn);
    EXPECT_GT(render(), kSounding);
    // Shows that the reset lifted the pedal and did not merely cut the sound: with sustain still
    // down, this note off would not end the note.
    synth.send(kNoteOff);
    int periods = 0;
    while (render() >= kSilent && periods < 200)
        ++periods;
    EXPECT_LT(periods, 200) << "the note rings on after its note off: sustain still down";

    synth.send(kNoteOn);
    EXPECT_GT(render(), kSounding);
    ASSERT_EQ(synth.close(), MMSYSERR_NOERROR); // without a reset before it
    // Had this note been queued in spite of the closed output, the render after the next open
    // would play it.
    synth.send(kNoteOn);                        // refused: closed
    ASSERT_EQ(synth.open(), MMSYSERR_NOERROR);
    EXPECT_EQ(synth.engine(), engine) << "the soundfont was loaded again";
    // Ready without any wait, so the second session can play from its first period.
    EXPECT_EQ(synth.engine()->load(), SynthEngine::Load::Ready);
    EXPECT_LT(render(), kSilent) << "a note of the last session sounds after the open";
}

// The process id keeps test programs that run side by side off each other's files; it comes after
// the name, so a ".sf2" in it does not end the path. The stream is a temporary, closed at the end
// of its statement, so the bytes are written before the path is returned. The caller removes the
// file.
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
    // Without a configured name, unusable candidates are passed over in order. A configured one
    // that is missing or not a soundfont is an error even though an installed one is at hand, so
    // the user's choice is never replaced silently.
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
        // Exactly one of path and error is filled, so a caller may test either of them.
        EXPECT_EQ(c.error.empty(), !r.chosen.empty());
    }
    std::remove(text.c_str());
}

// A missing file is found at the open itself, not later by the background load. errorText() gives
// this object's reason with the path, while synthErrorText gives the fixed text of the code.
TEST(SynthSoundFont, OpenFailsWithItsTextWhenTheSoundFontIsMissing) {
    SynthOutput synth(synthOptions(true, "/nowhere/mine.sf2"));
    EXPECT_EQ(synth.open(), SYNTHERR_NOSOUNDFONT);
    EXPECT_FALSE(synth.isOpen());
    EXPECT_NE(synth.errorText().find("/nowhere/mine.sf2"), std::string::npos) << synth.errorText();
    EXPECT_NE(std::string(synthErrorText(SYNTHERR_NOSOUNDFONT)).find("SoundFont="),
              std::string::npos);
    EXPECT_EQ(synth.send(kNoteOn), MMSYSERR_INVALHANDLE);
}

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string and
// no error, so the caller checks the size.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The text of a failed open as the window reads it, in 255 characters.
std::string windowText(MMRESULT error, const std::string& reason) {
    // The reason is held outside this function, where midiOutGetErrorText picks it up, so it must
    // be set before the call and forgotten after it, or it could leak into a later text. The
    // buffer has one zero beyond the 255 characters offered, so the result is terminated even when
    // full.
    rememberMidiFailure(error, reason);
    char text[256] = {};
    midiOutGetErrorText(error, text, 255);
    forgetMidiFailure();
    return text;
}

// Files with a soundfont's header and a broken body, most of them made from the soundfont that
// the set-up script installs: the open fails at once, and says what is wrong with which file.
TEST(SynthSoundFont, ADamagedSoundFontFailsTheFirstOpenWithItsText) {
    const std::string good = readFile(kSetUpSoundFont);
    ASSERT_GT(good.size(), 1000u) << kSetUpSoundFont << " (scripts/setup.sh)";
    // A fixed seed gives the same noise in every run, so a failing row can be repeated.
    std::mt19937 random(21);
    std::string noise(good.size(), '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    struct Row {
        const char* name;
        std::string bytes;
        const char* says;
    };
    // A RIFF header states how many bytes follow its first 8. "header-only" states 4, just "sfbk",
    // so its length is right and its layout is wrong. "random-body" keeps the real file's size
    // over a shorter body, so the length gives it away. "random-second-half" has the full length
    // again, n/2 + (n - n/2) = n, so only the layout check can catch it.
    const Row rows[] = {
        {"header-only", std::string("RIFF\x04\0\0\0sfbk", 12), "not laid out as a soundfont"},
        {"cut-in-half", good.substr(0, good.size() / 2), "cut short"},
        {"cut-at-the-end", good.substr(0, good.size() - 100), "cut short"},
        {"longer", good + "trailing bytes", "longer than its header says"},
        {"random-body", good.substr(0, 12) + noise.substr(0, 256 * 1024), "cut short"},
        {"random-body-sized", chunk("RIFF", "sfbk" + noise.substr(0, noise.size() - 4)),
         "not laid out as a soundfont"},
        {"random-second-half",
         good.substr(0, good.size() / 2) + noise.substr(0, good.size() - good.size() / 2),
         "not laid out as a soundfont"},
        {"no-instruments", handMadeSoundFont(1, false, 1), "holds no instruments"},
        {"no-presets", handMadeSoundFont(0, true, 0), "holds no instruments"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string path = writeFile(std::string("damaged-") + r.name + ".sf2", r.bytes);
        // A new synth for each row, so that a null engine() proves this very file was refused
        // before any loading.
        SynthOutput synth(synthOptions(true, path));
        EXPECT_EQ(synth.open(), SYNTHERR_NOSOUNDFONT);
        EXPECT_FALSE(synth.isOpen());
        EXPECT_EQ(synth.engine(), nullptr) << "loading began";
        EXPECT_NE(synth.errorText().find(path), std::string::npos) << synth.errorText();
        EXPECT_NE(synth.errorText().find("is damaged"), std::string::npos) << synth.errorText();
        EXPECT_NE(synth.errorText().find(r.says), std::string::npos) << synth.errorText();
        EXPECT_EQ(synth.send(kNoteOn), MMSYSERR_INVALHANDLE);
        // The window's 255 characters hold the whole reason for a path of this length.
        const std::string shown = windowText(SYNTHERR_NOSOUNDFONT, synth.errorText());
        // The window's text closes the reason with a bracket, so finding the bracket right after
        // it proves that the end was not cut off.
        EXPECT_NE(shown.find(synth.errorText() + ")"), std::string::npos) << shown;
        std::remove(path.c_str());
    }
    // The installed ones pass, whichever the host has.
    for (const std::string& path : defaultSoundFonts())
        if (std::ifstream(path).good()) {
            EXPECT_EQ(chooseSoundFont(path, {}).error, "") << path;
        }
    // And one made by hand that is whole, if silent.
    const std::string whole = writeFile("whole.sf2", handMadeSoundFont(1, true, 1));
    EXPECT_EQ(chooseSoundFont(whole, {}).error, "");
    std::remove(whole.c_str());
}

TEST(SynthSoundFont, ADamagedSoundFontAmongTheInstalledOnesIsPassedOverAndNamedWhenNoneIsWhole) {
    const std::string cut =
        writeFile("installed-cut.sf2", readFile(kSetUpSoundFont).substr(0, 4096));
    // The damaged file stands first, so the choice must look inside it and go on; its mere
    // presence is not enough.
    const SoundFontChoice next = chooseSoundFont({}, {cut, kSetUpSoundFont});
    EXPECT_EQ(next.path, kSetUpSoundFont) << next.error;
    // One candidate is missing and one is damaged: the error must name the damaged one, which the
    // user can replace.
    const SoundFontChoice none = chooseSoundFont({}, {"/nowhere/a.sf2", cut});
    EXPECT_EQ(none.path, "");
    EXPECT_NE(none.error.find(cut), std::string::npos) << none.error;
    EXPECT_NE(none.error.find("cut short"), std::string::npos) << none.error;
    std::remove(cut.c_str());
}

TEST(SynthSoundFont, ASoundFontOnlyTheLoaderRefusesFailsTheNextOpenWithItsText) {
    // Laid out as a soundfont, but its presets point past their zones: only FluidSynth's loader,
    // in the background, finds it out.
    const std::string broken = writeFile("broken.sf2", handMadeSoundFont(1, true, 7));
    SynthOutput synth(synthOptions(true, broken));
    ASSERT_EQ(synth.open(), MMSYSERR_NOERROR) << synth.errorText();
    EXPECT_FALSE(synth.engine()->waitLoaded(20000));
    // Tells a refusal by the loader from a wait that merely ran out.
    EXPECT_EQ(synth.engine()->load(), SynthEngine::Load::Failed);
    EXPECT_EQ(synth.send(kNoteOn), MMSYSERR_NOERROR); // dropped: never waits
    EXPECT_NE(synth.status().find("could not be loaded"), std::string::npos) << synth.status();
    ASSERT_EQ(synth.close(), MMSYSERR_NOERROR);
    // The same object remembers that the loader refused this file, so the open that succeeded
    // before now fails and names the path.
    EXPECT_EQ(synth.open(), SYNTHERR_NOSOUNDFONT);
    EXPECT_NE(synth.errorText().find(broken), std::string::npos) << synth.errorText();
    std::remove(broken.c_str());
}

} // namespace
