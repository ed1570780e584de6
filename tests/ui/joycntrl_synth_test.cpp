// SPDX-License-Identifier: GPL-3.0-or-later
// The window with the built-in synth picked: the profile's SoundFont reaches it, and an open that
// fails shows the synth's text through the output's message box and goes back to "None".
#include "joycntrl_fixture.h"

#include "devices/midi/midi_handle_output.h"
#include "devices/midi/midi_layer.h"
#include "devices/mmsystem.h"

#include <QComboBox>

#include <cstdlib>

namespace {

class JoyCntrlSynth : public JoyCntrlTest {
protected:
    static std::string layerText(MMRESULT e) {
        char text[256] = {};
        midiOutGetErrorText(e, text, 255);
        return text;
    }
    // Picks "Korvane synth" in OutPuts as the user would.
    void pickSynth(TJoyCntrl& w) {
        const int entry = w.outputEntry(QStringLiteral("Korvane synth"));
        ASSERT_GT(entry, 0) << "no Korvane synth in the output list";
        w.selectOutput(entry);
    }
    void expectFailedOpen(TJoyCntrl& w, MMRESULT error, const std::string& part) {
        ASSERT_EQ(boxes_->boxes.size(), 1u);
        const ShownBox& box = boxes_->boxes.front();
        EXPECT_EQ(box.caption, QStringLiteral("MidiOutPut error: "));
        EXPECT_EQ(box.text.toStdString(), layerText(error));
        EXPECT_NE(box.text.toStdString().find(part), std::string::npos) << box.text.toStdString();
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(w.OutPuts->currentIndex(), 0);
        EXPECT_EQ(w.hMidiOut(), 0u);
    }
};

TEST_F(JoyCntrlSynth, TheProfilesSoundFontReachesTheSynth) {
    writeProfile(definitions() + QStringLiteral("[Settings]\r\nSoundFont=/nowhere/mine.sf2\r\n"));
    TJoyCntrl& w = open();
    pickSynth(w);
    expectFailedOpen(w, SYNTHERR_NOSOUNDFONT, "/nowhere/mine.sf2");
}

// The missing-soundfont text whole: in the box when it fits the 254 characters read; when the
// path makes it longer, the text ends at a word with an ellipsis and the rest follows below it.
TEST_F(JoyCntrlSynth, AMissingSoundFontIsToldWhole) {
    const std::string shortPath = "/home/someone/Music/soundfonts/my-grand-piano-2024.sf2";
    const std::string longPath = "/media/" + std::string(240, 'd') + "/piano.sf2";
    for (const std::string& path : {shortPath, longPath}) {
        SCOPED_TRACE(path);
        writeProfile(
            definitions() +
            QStringLiteral("[Settings]\r\nSoundFont=%1\r\n").arg(QString::fromStdString(path)));
        TJoyCntrl& w = open();
        pickSynth(w);
        ASSERT_EQ(boxes_->boxes.size(), 1u);
        const ShownBox& box = boxes_->boxes.front();
        const std::string whole = "The Korvane synth has no soundfont: install one or name it with "
                                  "SoundFont= in [Settings] (The soundfont \"" +
                                  path +
                                  "\" named by SoundFont in [Settings] cannot be read or is not a "
                                  "soundfont.)";
        if (whole.size() <= 254) {
            EXPECT_EQ(box.text.toStdString(), whole);
            EXPECT_TRUE(box.more.isEmpty());
        } else {
            EXPECT_LE(box.text.size(), 254);
            ASSERT_TRUE(box.text.endsWith(QChar(0x2026))) << box.text.toStdString();
            ASSERT_TRUE(box.more.startsWith(QChar(0x2026))) << box.more.toStdString();
            // Cut at a blank, or inside the one long word of the path.
            const QString joined = box.text.chopped(1) + QLatin1Char(' ') + box.more.mid(1);
            const QString glued = box.text.chopped(1) + box.more.mid(1);
            EXPECT_TRUE(joined == QString::fromStdString(whole) ||
                        glued == QString::fromStdString(whole))
                << box.text.toStdString() << "\n"
                << box.more.toStdString();
        }
        EXPECT_EQ(box.buttonCount, 1);
        w.close();
    }
}

TEST_F(JoyCntrlSynth, WithNoAudioOutputTheOpenFailsWithItsTextAndTheListShowsNone) {
    // No JACK server of that name runs; this machine has no sound card and no PulseAudio.
    setenv("JACK_DEFAULT_SERVER", "korvane-no-such-server", 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    writeProfile(definitions());
    TJoyCntrl& w = open();
    if (midiDiagnostics().jackLive) GTEST_SKIP() << "the MIDI layer is on a JACK server";
    pickSynth(w);
    if (w.hMidiOut() != 0) GTEST_SKIP() << "this machine has an audio output";
    expectFailedOpen(w, SYNTHERR_NOAUDIO, "found no audio output");
}

// The synth remembered in the profile, at a start with no audio: its failure is told once, and
// it stays chosen, marked, to be opened when the outputs change.
TEST_F(JoyCntrlSynth, ARememberedSynthThatCannotOpenStaysChosenAndWaited) {
    setenv("JACK_DEFAULT_SERVER", "korvane-no-such-server", 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    writeProfile(definitions() + QStringLiteral("[Settings]\r\nOutput=Korvane synth\r\n"));
    TJoyCntrl& w = open();
    if (midiDiagnostics().jackLive) GTEST_SKIP() << "the MIDI layer is on a JACK server";
    if (w.hMidiOut() != 0) GTEST_SKIP() << "this machine has an audio output";
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_EQ(boxes_->boxes.front().text.toStdString(), layerText(SYNTHERR_NOAUDIO));
    EXPECT_EQ(w.outputChoice().chosen(), "Korvane synth");
    EXPECT_EQ(w.OutPuts->currentText(), QStringLiteral("Korvane synth \u2014 built-in (waiting)"));
}

} // namespace
