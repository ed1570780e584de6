// SPDX-License-Identifier: GPL-3.0-or-later
// The output list following the JACK graph, the output and the joystick remembered by the
// profile: the window on the JACK server of the tests with clients that come and go.
#include "e2e_fixture.h"

#include "devices/midi/remembered_output.h"
#include "virtual_gamepad.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <memory>

namespace {

using State = RememberedOutput::State;

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString currentText(const TJoyCntrl& w) {
    return w.OutPuts->currentText();
}

// The ports of the JACK server of the tests as a patchbay lists them.
QString jackPorts() {
    QProcess lsp;
    lsp.start(QStringLiteral("jack_lsp"), {});
    if (!lsp.waitForFinished(10000)) return {};
    return QString::fromUtf8(lsp.readAllStandardOutput());
}

class E2eRigTest : public E2eTest {
protected:
    // The test's profile with more lines in [Settings].
    QString profileWith(const QString& settings, const E2eSetup& s = {}) {
        QString text = profile(s);
        text.replace(QStringLiteral("Period=10\r\n"), QStringLiteral("Period=10\r\n") + settings);
        return text;
    }
    static QString lateName() { return QStringLiteral("kl%1:in").arg(getpid()); }
    // A second JACK client of this test, named apart from the probe.
    std::unique_ptr<korvane::test::JackMidiProbe> late_ =
        std::make_unique<korvane::test::JackMidiProbe>("in", "kl" + std::to_string(getpid()));
};

} // namespace

TEST_F(E2eRigTest, ClientsThatComeAndGoFollowTheListAndKeepTheChoice) {
    TJoyCntrl& w = openOn();
    const QString late = lateName();
    EXPECT_EQ(w.outputEntry(late), -1);
    // None first, the synth and the virtual port last; each entry says its system.
    EXPECT_EQ(w.OutPuts->itemText(0), QStringLiteral("None"));
    const int n = w.OutPuts->count();
    EXPECT_EQ(w.OutPuts->itemText(n - 2), QStringLiteral("Korvane synth \u2014 built-in"));
    EXPECT_EQ(w.OutPuts->itemText(n - 1), QStringLiteral("Korvane (virtual port) \u2014 JACK"));
    EXPECT_EQ(w.OutPuts->itemText(probeEntry_),
              QString::fromStdString(probe_.portFullName()) + QStringLiteral(" \u2014 JACK"));
    EXPECT_EQ(w.OutPuts->itemData(probeEntry_, Qt::ToolTipRole).toString(),
              w.OutPuts->itemText(probeEntry_));

    // A client started after the window is listed, without a restart, and the selection
    // (None) stays.
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(late_->open());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.outputEntry(late) > 0; }, 5000)) << listed(w);
    // A figure, not a limit: how long the list took to follow.
    RecordProperty("listed_after_ms", static_cast<int>(clock.elapsed()));
    std::printf("listed %lld ms after the client's registration began\n",
                static_cast<long long>(clock.elapsed()));
    EXPECT_EQ(w.OutPuts->currentIndex(), 0);
    EXPECT_EQ(w.OutPuts->itemText(w.OutPuts->count() - 1),
              QStringLiteral("Korvane (virtual port) \u2014 JACK"));

    // It can be picked and plays.
    w.selectOutput(w.outputEntry(late));
    ASSERT_NE(w.hMidiOut(), 0u);
    EXPECT_EQ(w.outputChoice().state(), State::Connected);
    const HMIDIOUT handle = w.hMidiOut();
    ASSERT_EQ(midiOutShortMsg(handle, 0x7F3C90), MMSYSERR_NOERROR);
    ASSERT_TRUE(late_->waitForEvents(1, std::chrono::seconds(5)));
    late_->clear();

    // The probe goes and comes back while another one is chosen: the choice stays on `late`.
    probe_.close();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w.outputEntry(QString::fromStdString(probe_.portFullName())) < 0; }, 5000));
    EXPECT_EQ(w.OutPuts->currentIndex(), w.outputEntry(late));

    // The chosen client goes: still selected, marked as gone; the handle stays.
    late_->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.outputChoice().state() == State::Gone; }, 5000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return currentText(w).endsWith(QStringLiteral("(gone)")); }, 5000))
        << listed(w);
    EXPECT_EQ(currentText(w), late + QStringLiteral(" \u2014 JACK (gone)"));
    EXPECT_EQ(w.hMidiOut(), handle);
    EXPECT_EQ(w.OutPuts->itemText(w.OutPuts->count() - 1),
              QStringLiteral("Korvane (virtual port) \u2014 JACK"));

    // It returns: the mark goes and the same handle reaches it again.
    ASSERT_TRUE(late_->open());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return w.outputChoice().state() == State::Connected; }, 5000));
    EXPECT_EQ(currentText(w), late + QStringLiteral(" \u2014 JACK"));
    EXPECT_EQ(w.hMidiOut(), handle);
    ASSERT_EQ(midiOutShortMsg(handle, 0x7F3E90), MMSYSERR_NOERROR);
    ASSERT_TRUE(late_->waitForEvents(1, std::chrono::seconds(5)));
    EXPECT_EQ(late_->messages().back(), (Bytes{0x90, 0x3E, 0x7F}));

    // Gone again, then another is picked: the mark and the entry go with the choice. PipeWire
    // can end the connection before the server's port list drops the port, so the entry may
    // be listed (unmarked) until the removal is reported.
    late_->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.outputChoice().state() == State::Gone; }, 5000));
    w.selectOutput(0);
    EXPECT_EQ(w.hMidiOut(), 0u);
    EXPECT_FALSE(currentText(w).endsWith(QStringLiteral("(gone)")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.outputEntry(late) == -1; }, 5000)) << listed(w);
    w.close();
    EXPECT_TRUE(valueOf(QStringLiteral("Settings"), QStringLiteral("Output")).isEmpty())
        << "None is not written where the profile had no Output";
}

TEST_F(E2eRigTest, TheRememberedOutputIsWaitedForAndGetsTheFirstMovement) {
    const QString late = lateName();
    writeProfile(profileWith(QStringLiteral("Output=%1\r\n").arg(late)));
    TJoyCntrl& w = open();
    EXPECT_EQ(w.hMidiOut(), 0u);
    EXPECT_EQ(w.outputChoice().state(), State::Waiting);
    EXPECT_EQ(currentText(w), late + QStringLiteral(" (waiting)"));
    clickStart();
    ASSERT_TRUE(w.Running()) << "the switch starts with a waited-for output";

    // The client appears two seconds after the start and is connected then.
    QTimer::singleShot(2000, [&] { ASSERT_TRUE(late_->open()); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.hMidiOut() != 0; }, 10000));
    EXPECT_EQ(w.outputChoice().state(), State::Connected);
    EXPECT_EQ(currentText(w), late + QStringLiteral(" \u2014 JACK"));
    EXPECT_TRUE(boxes_->boxes.empty());

    moveTo(65535, 65535);
    ASSERT_TRUE(late_->waitForEvents(2, std::chrono::seconds(5)));
    const Messages got = late_->messages();
    EXPECT_EQ(got[0], (Bytes{0xB0, 0x01, 120})) << hexOf(got);
    EXPECT_EQ(got[1][0], 0xE1) << hexOf(got);

    w.close();
    EXPECT_EQ(valueOf(QStringLiteral("Settings"), QStringLiteral("Output")), late);
}

TEST_F(E2eRigTest, TheVirtualPortRememberedIsThereForAPatchbay) {
    writeProfile(profileWith(QStringLiteral("Output=Korvane (virtual port)\r\n")));
    TJoyCntrl& w = open();
    ASSERT_NE(w.hMidiOut(), 0u);
    EXPECT_EQ(currentText(w), QStringLiteral("Korvane (virtual port) \u2014 JACK"));
    const QStringList ports = jackPorts().split(QLatin1Char('\n'));
    EXPECT_TRUE(ports.contains(QStringLiteral("Korvane:midi_out"))) << jackPorts().toStdString();
    // A patchbay connects it by that name, and it plays there.
    ASSERT_TRUE(probe_.connectFrom("Korvane:midi_out"));
    clickStart();
    ASSERT_TRUE(w.Running());
    moveTo(65535, 65535);
    ASSERT_TRUE(probe_.waitForEvents(2, std::chrono::seconds(5)));
    EXPECT_EQ(probe_.messages()[0], (Bytes{0xB0, 0x01, 120}));
}

TEST_F(E2eRigTest, AProfileKeepsItsBytesWhenTheOutputStaysAndOnlyOutputChangesWhenItDoesNot) {
    // Without the key and staying at None: no Output is written, and a second close writes
    // the same bytes.
    writeProfile(profile({}) + QStringLiteral("; the user's own line\r\n"));
    open();
    window_->close();
    window_.reset();
    const QByteArray plain = fileBytes(iniPath_);
    EXPECT_FALSE(plain.contains("Output")) << plain.toStdString();
    EXPECT_TRUE(plain.contains("; the user's own line\r\n"));
    open();
    window_->close();
    window_.reset();
    EXPECT_EQ(fileBytes(iniPath_), plain);

    // With the key naming a client that is not there: it stays as it was, byte for byte.
    const QString late = lateName();
    QString remembered = QString::fromUtf8(plain);
    remembered.replace(QStringLiteral("Period=10\r\n"),
                       QStringLiteral("Period=10\r\nOutput=%1\r\n").arg(late));
    writeProfile(remembered);
    open();
    window_->close();
    window_.reset();
    EXPECT_EQ(fileBytes(iniPath_), remembered.toUtf8());

    // Another output picked: only that line changes.
    TJoyCntrl& w = open();
    w.selectOutput(probeEntry_ = w.outputEntry(QString::fromStdString(probe_.portFullName())));
    ASSERT_NE(w.hMidiOut(), 0u);
    w.close();
    QString expected = remembered;
    expected.replace(QStringLiteral("Output=") + late,
                     QStringLiteral("Output=") + QString::fromStdString(probe_.portFullName()));
    EXPECT_EQ(fileBytes(iniPath_), expected.toUtf8());
}

// The Joystick key picks the second of two joysticks, by SDL's name or by its GUID.
TEST_F(E2eRigTest, TheJoystickKeyPicksTheSecondJoystick) {
    VirtualGamepad second(GamepadShape{.axes = 2, .buttons = 2, .hats = 0, .name = "Second pad"});
    ASSERT_TRUE(second.attached());
    std::string guid;
    ASSERT_TRUE(second.change(
        [&](SDL_Joystick* j) {
            char text[33] = {};
            SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(j), text, sizeof text);
            guid = text;
            return true;
        },
        false));
    const struct {
        QString key;
        uint16_t x;
        uint8_t value;
    } rounds[] = {{QStringLiteral("Second pad"), 65535, 120},
                  {QString::fromStdString(guid).toUpper(), 0, 0}};
    for (const auto& [key, x, value] : rounds) {
        SCOPED_TRACE(key.toStdString());
        writeProfile(profileWith(QStringLiteral("Joystick=%1\r\n").arg(key)));
        TJoyCntrl& w = open();
        probeEntry_ = w.outputEntry(QString::fromStdString(probe_.portFullName()));
        startPlaying();
        EXPECT_EQ(w.Start->toolTip(), QStringLiteral("Start/Stop\nJoystick: Second pad"));
        EXPECT_EQ(joystickServiceState().joystickName, "Second pad");
        (void)sent(); // what an earlier round left behind
        // The second one plays; the first one is not captured: its movement, taken in by the
        // capture layer first, sends nothing.
        ASSERT_TRUE(stick_.setAxes(VirtualJoystick::toSdl(65535 - x), 0));
        const uint64_t before = posted();
        ASSERT_TRUE(second.setAxis(0, VirtualJoystick::toSdl(x)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return posted() > before; }, 5000));
        QCoreApplication::sendPostedEvents(&w, 0);
        Messages modulation; // the horizontal axis; the vertical one may send its first value
        for (const Bytes& m : sent())
            if (m[0] == 0xB0) modulation.push_back(m);
        EXPECT_EQ(modulation, (Messages{{0xB0, 0x01, value}}));
        w.close();
        window_.reset();
    }
    // Without the key: the first one, as before.
    writeProfile(profile({}));
    TJoyCntrl& w = open();
    probeEntry_ = w.outputEntry(QString::fromStdString(probe_.portFullName()));
    startPlaying();
    EXPECT_NE(joystickServiceState().joystickName, "Second pad");
    EXPECT_TRUE(w.Start->toolTip().startsWith(QStringLiteral("Start/Stop\nJoystick: ")));
}
