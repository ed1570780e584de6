// SPDX-License-Identifier: GPL-3.0-or-later
// The output and the capture as the user drives them, with the bytes at the JACK client: panic,
// "None" picked while running, a destination that vanished after it was listed, and the close
// with the output reset and the profile written.
#include "e2e_fixture.h"

#include "devices/midi/midi_layer.h"
#include "saved_output.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

std::string layerText(MMRESULT e) {
    char text[256] = {};
    if (midiOutGetErrorText(e, text, 255) != MMSYSERR_NOERROR) return {};
    return text;
}

Messages panicBytes() {
    Messages m;
    for (uint8_t ch = 0; ch < 16; ++ch)
        m.push_back({static_cast<uint8_t>(0xB0 | ch), 0x79, 0x00});
    return m;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_F(E2eTest, PanicResetsEveryChannelAndStopsCaptureWithTheOutputOpen) {
    TJoyCntrl& w = openOn();
    w.selectOutput(probeEntry_);
    ASSERT_NE(w.hMidiOut(), 0u);
    QTest::mouseClick(w.Panic, Qt::LeftButton);
    EXPECT_EQ(sent(), Messages{}) << "panic while stopped";

    clickStart();
    ASSERT_TRUE(w.Running());
    moveTo(16384, 16384);
    setButtons(true, false);
    EXPECT_EQ(sent(), (Messages{{0xB0, 0x01, 30}, {0xE1, 0x04, 0x20}, {0xB0, 0x40, 0x7F}}));

    const HMIDIOUT open = w.hMidiOut();
    QTest::mouseClick(w.Panic, Qt::LeftButton);
    EXPECT_EQ(sent(), panicBytes()) << "no note-offs, no reset: the sixteen messages only";
    EXPECT_TRUE(w.Start->pOn());
    EXPECT_FALSE(w.Running());
    EXPECT_FALSE(joystickServiceState().captured);
    EXPECT_EQ(w.hMidiOut(), open);

    const uint64_t before = posted();
    ASSERT_TRUE(stick_.setAxes(VirtualJoystick::toSdl(65535), VirtualJoystick::toSdl(0)));
    ASSERT_TRUE(stick_.setButtons(false, false));
    QCoreApplication::sendPostedEvents(&w, 0);
    EXPECT_EQ(posted(), before);
    EXPECT_EQ(sent(), Messages{});
}

TEST_F(E2eTest, NonePickedWhileRunningClosesTheOutputAndCaptureGoesOn) {
    TJoyCntrl& w = openOn();
    startPlaying();
    moveTo(16384, 16384);
    EXPECT_EQ(sent(), (Messages{{0xB0, 0x01, 30}, {0xE1, 0x04, 0x20}}));

    w.selectOutput(0);
    EXPECT_EQ(w.hMidiOut(), 0u);
    EXPECT_EQ(receive(32), controllerReset()) << "closing resets the output";
    EXPECT_TRUE(w.Running());
    EXPECT_TRUE(joystickServiceState().captured);

    // Movements still arrive and are answered, but nothing is sent or shown.
    moveTo(65535, 65535);
    EXPECT_EQ(w.Test->text(), QStringLiteral("-33"));
    EXPECT_EQ(w.Test1->text(), QStringLiteral("-4091"));

    // Panic with no output: its sends are refused and given up on; the switch goes back to
    // stopped and capture keeps running.
    const uint64_t dropped = midiDiagnostics().droppedMessages;
    QTest::mouseClick(w.Panic, Qt::LeftButton);
    EXPECT_TRUE(w.Start->pOn());
    EXPECT_TRUE(w.Running());
    EXPECT_EQ(midiDiagnostics().droppedMessages, dropped + 16);
    moveTo(0, 0);

    // The output picked again: the last values are those sent before "None", so the way back
    // to them sends nothing, and the next change goes out.
    w.selectOutput(probeEntry_);
    ASSERT_NE(w.hMidiOut(), 0u);
    moveTo(16384, 16384);
    moveTo(49152, 49152);
    EXPECT_EQ(sent(), (Messages{{0xB0, 0x01, 90}, {0xE1, 0x78, 0x5F}}));
}

TEST_F(E2eTest, DestinationGoneBeforeItIsPickedShowsTheErrorAndReturnsToNone) {
    TJoyCntrl& w = openOn();
    ASSERT_GT(probeEntry_, 0);
    const std::string name = probe_.portFullName();
    const auto device = korvane::test::findSavedOutput(name);
    ASSERT_TRUE(device);
    probe_.close();

    w.selectOutput(probeEntry_);
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    const ShownBox& box = boxes_->boxes.front();
    EXPECT_EQ(box.caption, QStringLiteral("MidiOutPut error: "));
    EXPECT_EQ(box.text.toStdString(), layerText(MIDIERR_NOTREADY));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_TRUE(box.modal);
    EXPECT_EQ(box.buttonCount, 1);
    EXPECT_EQ(box.owner, &w);
    EXPECT_EQ(w.OutPuts->currentIndex(), 0);
    EXPECT_EQ(w.hMidiOut(), 0u);

    // With "None" shown the switch springs back and capture does not start.
    clickStart();
    EXPECT_TRUE(w.Start->pOn());
    EXPECT_FALSE(w.Running());

    // The destination is back under its name: the list shows it again, and picking it opens it
    // and plays.
    ASSERT_TRUE(probe_.open());
    const QString probeName = QString::fromStdString(probe_.portFullName());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.outputEntry(probeName) > 0; }, 5000));
    w.selectOutput(w.outputEntry(probeName));
    ASSERT_NE(w.hMidiOut(), 0u);
    EXPECT_EQ(boxes_->boxes.size(), 1u);
    clickStart();
    ASSERT_TRUE(w.Running());
    moveTo(0, 65535);
    EXPECT_EQ(sent(), (Messages{{0xE1, 0x7C, 0x7F}})); // the horizontal value 0 was last
}

// An output whose destination went has nothing to reset: switching away from it and closing
// the window show no box, and the new output opens at once.
TEST_F(E2eTest, LeavingAGoneOutputShowsNoBox) {
    TJoyCntrl& w = openOn();
    const QString probeName = QString::fromStdString(probe_.portFullName());
    const auto goneAway = [&] {
        w.selectOutput(w.outputEntry(probeName));
        ASSERT_NE(w.hMidiOut(), 0u);
        probe_.close();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return w.outputChoice().state() == RememberedOutput::State::Gone; }, 5000));
        ASSERT_TRUE(w.OutPuts->currentText().endsWith(QStringLiteral("(gone)")))
            << w.OutPuts->currentText().toStdString();
    };

    goneAway();
    const int virtualPort = w.OutPuts->count() - 1;
    ASSERT_TRUE(w.OutPuts->itemText(virtualPort).startsWith(QStringLiteral("Korvane (virtual")));
    w.selectOutput(virtualPort);
    EXPECT_EQ(boxes_->boxes.size(), 0u) << boxes_->boxes.front().caption.toStdString() << ": "
                                        << boxes_->boxes.front().text.toStdString();
    EXPECT_NE(w.hMidiOut(), 0u);
    EXPECT_TRUE(w.OutPuts->currentText().startsWith(QStringLiteral("Korvane (virtual")))
        << w.OutPuts->currentText().toStdString();

    // Back, gone again, and the window closed on it.
    ASSERT_TRUE(probe_.open());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.outputEntry(probeName) > 0; }, 5000));
    goneAway();
    w.close();
    EXPECT_EQ(boxes_->boxes.size(), 0u) << boxes_->boxes.front().caption.toStdString() << ": "
                                        << boxes_->boxes.front().text.toStdString();
    EXPECT_EQ(w.hMidiOut(), 0u);
}

TEST_F(E2eTest, CloseEndsTheHeldNoteResetsTheOutputAndWritesTheProfile) {
    TJoyCntrl& w = openOn({.b1 = Note, .b2 = Sustain});
    const QByteArray written = fileBytes(iniPath_);
    QTest::mouseClick(w.xRev, Qt::LeftButton);
    QTest::mouseClick(w.yPause, Qt::LeftButton);
    startPlaying();

    setButtons(true, true);
    moveTo(0, 0);
    EXPECT_EQ(sent(), (Messages{{0x90, 0x3C, 0x64}, {0xB2, 0x40, 0x7F}, {0xB0, 0x01, 120}}));
    EXPECT_EQ(fileBytes(iniPath_), written) << "the profile changed before the close";

    w.close();
    EXPECT_FALSE(w.Running());
    EXPECT_FALSE(joystickServiceState().captured);
    EXPECT_EQ(w.hMidiOut(), 0u);
    EXPECT_TRUE(midiDiagnostics().openDestination.empty());
    Messages expected{{0x80, 0x3C, 0x00}};
    for (const Bytes& m : controllerReset())
        expected.push_back(m);
    EXPECT_EQ(receive(expected.size()), expected);
    EXPECT_TRUE(boxes_->boxes.empty());

    int settings = 0, definitions = 0;
    for (const auto& e : savedEntries())
        (e[0] == QStringLiteral("Controllers") ? definitions : settings) += 1;
    EXPECT_EQ(settings, 19) << "the eighteen keys and the output";
    EXPECT_EQ(valueOf(QStringLiteral("Settings"), QStringLiteral("Output")),
              QString::fromStdString(probe_.portFullName()));
    EXPECT_EQ(definitions, 6) << "the user's definitions are kept";
    EXPECT_EQ(valueOf(QStringLiteral("Controllers"), QStringLiteral("6")),
              QStringLiteral("BUTTON Note B 128 T 144 0 60 100"));
    struct Key {
        const char *section, *key, *value;
    };
    const Key keys[] = {
        {"Settings", "Resolution", "10"},    {"Settings", "Period", "10"},
        {"HorisontalAxis", "xChannel", "1"}, {"HorisontalAxis", "xReverse", "1"},
        {"HorisontalAxis", "xStop", "0"},    {"HorisontalAxis", "xControllerID", "0"},
        {"VerticalAxis", "yChannel", "2"},   {"VerticalAxis", "yReverse", "0"},
        {"VerticalAxis", "yStop", "1"},      {"VerticalAxis", "yControllerID", "1"},
        {"Button1", "b1ControllerID", "3"},  {"Button1", "b1Channel", "1"},
        {"Button2", "b2ControllerID", "0"},  {"Button2", "b2Channel", "3"},
    };
    for (const Key& k : keys)
        EXPECT_EQ(valueOf(QString::fromLatin1(k.section), QString::fromLatin1(k.key)),
                  QString::fromLatin1(k.value))
            << k.section << "/" << k.key;
}
