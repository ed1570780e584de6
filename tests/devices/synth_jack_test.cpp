// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in synth picked like any output (midiOutOpen), on a real JACK server, heard by a JACK
// audio client of the test connected to the synth's ports on our one client.
#include "devices/midi/midi_handle_output.h"
#include "devices/midi/midi_layer.h"
#include "devices/mmsystem.h"
#include "jack_audio_probe.h"
#include "jack_midi_probe.h"
#include "midi_test_util.h"
#include "saved_output.h"
#include "synth_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <unistd.h>

using namespace korvane::test;
using namespace std::chrono_literals;

namespace {

const std::string kLeft = "Korvane:synth_out_L";
const std::string kRight = "Korvane:synth_out_R";

// The ports that `jack_lsp` shows: the graph as a client that joins now finds it.
std::set<std::string> portsInJackLsp() {
    std::set<std::string> ports;
    FILE* lsp = popen("jack_lsp 2>/dev/null", "r");
    if (lsp == nullptr) return ports;
    char line[512];
    while (std::fgets(line, sizeof line, lsp) != nullptr) {
        std::string port(line);
        while (!port.empty() && (port.back() == '\n' || port.back() == '\r'))
            port.pop_back();
        ports.insert(port);
    }
    pclose(lsp);
    return ports;
}

// The clients of ours that `jack_lsp` shows: the part before ':' of every port "Korvane...".
std::set<std::string> ourClientsInJackLsp() {
    std::set<std::string> clients;
    for (const std::string& port : portsInJackLsp())
        if (port.rfind("Korvane", 0) == 0) clients.insert(port.substr(0, port.find(':')));
    return clients;
}

class SynthJack : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(jackServerRuns()) << "the JACK fixture server is not running";
        ASSERT_TRUE(ear.open());
        midiSetSynthSoundFont(kSetUpSoundFont);
    }
    void TearDown() override {
        if (handle != 0) midiOutClose(handle);
    }
    void open() {
        midiOutGetNumDevs();
        const auto id = findSavedOutput("Korvane synth");
        ASSERT_TRUE(id) << "no Korvane synth in the list";
        const MMRESULT r = midiOutOpen(&handle, *id, 0, 0, 0);
        ASSERT_EQ(r, MMSYSERR_NOERROR) << errorText(r);
        // The ports are made by now; the test's client may learn of them a moment later.
        ASSERT_TRUE(ear.waitForPorts({kLeft, kRight}, true, 10s))
            << "the test's client never saw the synth's ports";
        ASSERT_TRUE(ear.connectFrom(kLeft, kRight));
    }
    void close() {
        ASSERT_EQ(midiOutClose(handle), MMSYSERR_NOERROR);
        handle = 0;
    }
    void send(uint32_t message) { ASSERT_EQ(midiOutShortMsg(handle, message), MMSYSERR_NOERROR); }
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
    bool connectedTo(const std::string& ours, const std::string& playback) const {
        const auto c = ear.connections(ours);
        return std::find(c.begin(), c.end(), playback) != c.end();
    }
    int64_t periodsSince(uint32_t frame, const AudioPeriod& p) const {
        return framesBetween(frame, p.frame) / ear.bufferSize();
    }

    JackAudioProbe ear;
    HMIDIOUT handle = 0;
};

TEST_F(SynthJack, TheListShowsTheSynthRightBeforeTheVirtualPort) {
    const uint32_t n = midiOutGetNumDevs();
    const auto id = findDevice("Korvane synth");
    ASSERT_TRUE(id);
    ASSERT_LT(*id + 1, n);
    EXPECT_EQ(deviceName(*id + 1), "Korvane (virtual port)");
    EXPECT_EQ(findSavedOutput("Korvane synth"), id);

    MidiDestinationInfo info;
    ASSERT_EQ(midiOutGetDestination(*id, &info), MMSYSERR_NOERROR);
    EXPECT_EQ(info.api, MidiApiKind::Builtin);
    EXPECT_EQ(info.fullName, "Korvane synth");
    EXPECT_FALSE(info.isVirtual);
    MIDIOUTCAPS caps{};
    ASSERT_EQ(midiOutGetDevCaps(*id, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_EQ(caps.wTechnology, 7) << "not shown as a software synth";
}

TEST_F(SynthJack, ItsPortsAreOurOneClientsConnectedToPlaybackAndGoneAtClose) {
    const std::vector<std::string> playback = ear.playbackPorts();
    open();
    EXPECT_TRUE(ear.portExists(kLeft));
    EXPECT_TRUE(ear.portExists(kRight));
    // PipeWire's JACK may have no playback device to connect to; the dummy server has two.
    if (playback.size() >= 2) {
        EXPECT_TRUE(connectedTo(kLeft, playback[0]));
        EXPECT_TRUE(connectedTo(kRight, playback[1]));
    }
    EXPECT_EQ(ourClientsInJackLsp(), std::set<std::string>{"Korvane"});
    const MidiDiagnostics d = midiDiagnostics();
    EXPECT_EQ(d.openDestination, "Korvane synth");
    EXPECT_TRUE(d.connected);

    close();
    // Gone from the server at once, and from the test's client's view soon after.
    EXPECT_EQ(portsInJackLsp().count(kLeft), 0u);
    EXPECT_EQ(portsInJackLsp().count(kRight), 0u);
    EXPECT_TRUE(ear.waitForPorts({kLeft, kRight}, false, 10s));
    // jack_lsp lists ports: our client may show none now, but never a second one.
    for (const std::string& client : ourClientsInJackLsp())
        EXPECT_EQ(client, "Korvane");
}

struct Ending {
    const char* name;
    bool sustain;              // the pedal is down while the note is played
    std::function<void()> end; // what should silence it
    int64_t withinPeriods;     // silent this many periods later at the latest
};

TEST_F(SynthJack, ANoteSoundsAndEachWayOfEndingItSilences) {
    // An organ holds its note at full level while the key is down and releases in ~0.2 s.
    const auto panic = [this] {
        for (uint8_t c = 0; c < 16; ++c)
            midiOutShortMsg(handle, pack(0xB0 + c, 0x79, 0));
    };
    const auto reset = [this] { EXPECT_EQ(midiOutReset(handle), MMSYSERR_NOERROR); };
    const Ending rows[] = {
        {"note off", false, [this] { midiOutShortMsg(handle, kNoteOff); }, 94},
        {"note on, velocity 0", false, [this] { midiOutShortMsg(handle, pack(0x90, 60, 0)); }, 94},
        {"reset", false, reset, 3},
        {"reset of a sustained note", true, reset, 3},
        {"panic (reset all controllers) on a sustained note", true, panic, 94},
    };
    open();
    for (const Ending& row : rows) {
        SCOPED_TRACE(row.name);
        send(kOrgan);
        if (row.sustain) send(kSustainOn);
        uint32_t start = ear.frameNow();
        send(kNoteOn);
        // The first note waits for the soundfont, which loads at the first open.
        ASSERT_TRUE(sounding(start))
            << "no sound from the note on; " << midiDiagnostics().lastError;
        if (row.sustain) {
            start = ear.frameNow();
            send(kNoteOff);
            const auto later = after(start + 60 * ear.bufferSize(), [](float) { return true; });
            ASSERT_TRUE(later);
            EXPECT_GT(later->rms, kSounding) << "the pedal did not hold the note";
        }
        start = ear.frameNow();
        row.end();
        const auto quiet = silent(start);
        ASSERT_TRUE(quiet) << "still sounding";
        EXPECT_LE(periodsSince(start, *quiet), row.withinPeriods);
        // And it stays silent: the next period too.
        const auto next = after(quiet->frame + 1, [](float) { return true; });
        ASSERT_TRUE(next);
        EXPECT_LT(next->rms, kSilent);
    }
    const MidiDiagnostics d = midiDiagnostics();
    EXPECT_EQ(d.undeliveredMessages, 0u);
    EXPECT_GT(d.deliveredMessages, 0u);
}

TEST_F(SynthJack, ClosingSilencesAndTheNextOpenPlaysAtOnce) {
    open();
    uint32_t start = ear.frameNow();
    send(kOrgan);
    send(kNoteOn);
    ASSERT_TRUE(sounding(start));
    // No reset: the close alone must silence. midiOutClose resets nothing by itself.
    close();

    open();
    start = ear.frameNow();
    const auto first = after(start, [](float) { return true; });
    ASSERT_TRUE(first);
    EXPECT_LT(first->rms, kSilent) << "the note of the last session sounds on";
    start = ear.frameNow();
    send(kNoteOn);
    const auto note = sounding(start);
    ASSERT_TRUE(note);
    EXPECT_LE(periodsSince(start, *note), 3) << "the loaded soundfont did not play at once";
    midiOutReset(handle);
}

TEST_F(SynthJack, OneSynthAtATimeAndAMissingSoundFontFailsWithItsText) {
    open();
    HMIDIOUT second = 0;
    EXPECT_EQ(midiOutOpen(&second, *findSavedOutput("Korvane synth"), 0, 0, 0), MMSYSERR_ALLOCATED);
    close();
    ASSERT_TRUE(ear.waitForPorts({kLeft, kRight}, false, 10s));

    midiSetSynthSoundFont("/nowhere/mine.sf2");
    const MMRESULT r = midiOutOpen(&handle, *findSavedOutput("Korvane synth"), 0, 0, 0);
    EXPECT_EQ(r, SYNTHERR_NOSOUNDFONT);
    EXPECT_EQ(handle, 0u);
    const std::string text = errorText(r);
    EXPECT_NE(text.find("SoundFont="), std::string::npos) << text;
    EXPECT_NE(text.find("/nowhere/mine.sf2"), std::string::npos) << text;
    EXPECT_EQ(portsInJackLsp().count(kLeft), 0u);
    EXPECT_FALSE(ear.portExists(kLeft));
    midiSetSynthSoundFont(kSetUpSoundFont);
}

// A soundfont that looks whole at the open and that FluidSynth's loader refuses in the
// background (its presets point past their zones): the output is shown as not heard, with why.
TEST_F(SynthJack, ASoundFontOnlyTheLoaderRefusesIsShownNotHeardWithItsText) {
    const std::string path =
        ::testing::TempDir() + "loader-refuses" + std::to_string(getpid()) + ".sf2";
    std::ofstream(path, std::ios::binary) << handMadeSoundFont(1, true, 7);
    midiSetSynthSoundFont(path);
    open();
    EXPECT_TRUE(eventually([] { return !midiDiagnostics().connected; }, 20s))
        << "shown as heard while nothing can sound";
    EXPECT_NE(midiDiagnostics().lastError.find(path), std::string::npos)
        << midiDiagnostics().lastError;
    EXPECT_NE(midiDiagnostics().lastError.find("could not be loaded"), std::string::npos)
        << midiDiagnostics().lastError;
    close();
    const MMRESULT r = midiOutOpen(&handle, *findSavedOutput("Korvane synth"), 0, 0, 0);
    EXPECT_EQ(r, SYNTHERR_NOSOUNDFONT);
    EXPECT_NE(errorText(r).find(path), std::string::npos) << errorText(r);
    midiSetSynthSoundFont(kSetUpSoundFont);
    std::remove(path.c_str());
}

} // namespace
