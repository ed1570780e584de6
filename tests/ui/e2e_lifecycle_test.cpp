// SPDX-License-Identifier: GPL-3.0-or-later
// Stopping and ending as the user and the system do it, with the bytes at the JACK client:
// joystick messages already queued when capture is released are not translated, the word and
// the waiting when there is no joystick, and the close repeated with an output open.
#include "e2e_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "ui/widgets/spinedit.h"

#include <chrono>
#include <functional>
#include <thread>

namespace {

Messages panicBytes() {
    Messages m;
    for (uint8_t ch = 0; ch < 16; ++ch)
        m.push_back({static_cast<uint8_t>(0xB0 | ch), 0x79, 0x00});
    return m;
}

} // namespace

TEST_F(E2eTest, PressQueuedBeforePanicIsNotTranslatedAfterIt) {
    TJoyCntrl& w = openOn({.b1 = Sustain});
    startPlaying();
    const uint64_t before = posted();
    ASSERT_TRUE(stick_.setButtons(true, false)); // queued for the window, not handled yet
    ASSERT_EQ(posted(), before + 1);

    QTest::mouseClick(w.Panic, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(&w, 0);
    EXPECT_EQ(sent(), panicBytes()) << "the sixteen messages and no sustain after them";
    EXPECT_FALSE(w.Running());
}

// Every way capture is released while a press and a movement wait in the queue.
TEST_F(E2eTest, MessagesQueuedBeforeEveryReleaseAreDropped) {
    struct Row {
        const char* name;
        std::function<void(E2eTest&, TJoyCntrl&)> release;
    };
    const Row rows[] = {
        {"switch to Stop",
         [](E2eTest&, TJoyCntrl& w) { QTest::mouseClick(w.Start, Qt::LeftButton); }},
        {"Period changed",
         [](E2eTest&, TJoyCntrl& w) { w.Period->setValue(w.Period->value() + 10); }},
        {"On Top", [](E2eTest&, TJoyCntrl& w) { QTest::mouseClick(w.OnTop, Qt::LeftButton); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TJoyCntrl& w = openOn({.b1 = Sustain});
        startPlaying();
        moveTo(16384, 16384);
        (void)sent();
        const uint64_t before = posted();
        ASSERT_TRUE(stick_.setAxes(VirtualJoystick::toSdl(65535), VirtualJoystick::toSdl(0)));
        ASSERT_TRUE(stick_.setButtons(true, false));
        // The movement may wait for the next tick of the period: wait for it without running
        // the window's event loop, so both stay queued.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (posted() < before + 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(posted(), before + 2);

        row.release(*this, w);
        QCoreApplication::sendPostedEvents(&w, 0);
        EXPECT_EQ(sent(), Messages{});

        ASSERT_TRUE(stick_.setButtons(false, false));
        ASSERT_TRUE(stick_.setAxes(0, 0));
        window_.reset();
        probe_.clear();
    }
}

TEST_F(E2eTest, NoJoystickIsSaidAndTheWindowWaitsForOne) {
    ASSERT_TRUE(stick_.detach());
    TJoyCntrl& w = openOn({.b1 = Sustain});
    w.selectOutput(probeEntry_);
    ASSERT_NE(w.hMidiOut(), 0u);

    clickStart();
    EXPECT_FALSE(w.Running());
    EXPECT_FALSE(w.Start->pOn()) << "the switch stays at Start";
    EXPECT_TRUE(w.waitingForJoystick());
    EXPECT_EQ(w.Test->text(), QStringLiteral("No joystick"));
    EXPECT_LE(w.Test->geometry().right(), w.width() - 1) << "the word is read whole";
    EXPECT_TRUE(w.Start->toolTip().contains(QStringLiteral("No joystick is connected")))
        << w.Start->toolTip().toStdString();

    // Plugged in while the switch is at Start: capture is established, as if moved now.
    ASSERT_TRUE(stick_.attach());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Running(); }, 5000));
    EXPECT_FALSE(w.waitingForJoystick());
    EXPECT_TRUE(w.Start->toolTip().startsWith(QStringLiteral("Start/Stop\nJoystick: ")))
        << "the joystick in use is named: " << w.Start->toolTip().toStdString();
    setButtons(true, false);
    EXPECT_EQ(sent(), (Messages{{0xB0, 0x40, 0x7F}}));
    EXPECT_EQ(w.Test->text(), QStringLiteral("On")) << "the values come back with the events";

    // Unplugged while running: the held button goes up, then the same word; replug resumes.
    ASSERT_TRUE(stick_.detach());
    QCoreApplication::sendPostedEvents(&w, 0);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return w.Test->text() == QStringLiteral("No joystick"); }, 5000));
    EXPECT_EQ(sent(), (Messages{{0xB0, 0x40, 0x00}}));
    EXPECT_TRUE(w.Running());
    ASSERT_TRUE(stick_.attach());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return w.Test->text() != QStringLiteral("No joystick"); }, 5000));
    setButtons(true, false);
    EXPECT_EQ(sent(), (Messages{{0xB0, 0x40, 0x7F}}));
    EXPECT_EQ(w.Test->text(), QStringLiteral("On"));
    setButtons(false, false);
    (void)sent();

    // Stop ends the waiting and clears the word.
    clickStart();
    EXPECT_FALSE(w.Running());
    ASSERT_TRUE(stick_.detach());
    clickStart();
    ASSERT_TRUE(w.waitingForJoystick());
    clickStart();
    EXPECT_FALSE(w.waitingForJoystick());
    EXPECT_TRUE(w.Start->pOn());
    EXPECT_TRUE(w.Test->text().isEmpty());
    EXPECT_EQ(w.Start->toolTip(), QStringLiteral("Start/Stop"));
    ASSERT_TRUE(stick_.attach());
    // A joystick plugged in after the stop is not captured: a marker through the joystick
    // service's own count shows nothing was captured.
    EXPECT_FALSE(joystickServiceState().captured);
    EXPECT_FALSE(w.Running());
}

// Walking the output list and picking one, then closing as a window manager does, many times:
// each close ends held notes, resets and closes the output and writes the profile.
TEST_F(E2eTest, CloseWithAnOutputOpenRepeated) {
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        QFile::remove(iniPath_);
        TJoyCntrl& w = openOn({.b2 = Note});
        for (int i = 0; i < w.OutPuts->count(); ++i)
            if (i != probeEntry_ && i != w.OutPuts->count() - 1) w.selectOutput(i);
        startPlaying();
        setButtons(false, true);
        (void)sent();
        w.close();
        Messages got = receive(1 + controllerReset().size());
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.front(), (Bytes{0x82, 0x3C, 0x00})) << "the held note ends";
        EXPECT_EQ(w.hMidiOut(), 0u);
        EXPECT_FALSE(joystickServiceState().captured);
        EXPECT_EQ(valueOf(QStringLiteral("Button2"), QStringLiteral("b2ControllerID")),
                  QStringLiteral("3"));
        ASSERT_TRUE(stick_.setButtons(false, false));
        window_.reset();
        probe_.clear();
    }
}
