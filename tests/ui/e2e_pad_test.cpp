// SPDX-License-Identifier: GPL-3.0-or-later
// A gamepad's trigger played as a velocity pad and buttons transposing, through the window to
// the bytes at the test's JACK client: pulls of different speed through the real capture, the
// strike and release points, no second strike while held, and notes that end as they began
// across transpositions, Stop and Panic.
#include "gamepad_window_fixture.h"

#include "devices/joystick/joystick_service.h"
#include "devices/midi/midi_handle_output.h"
#include "jack_midi_probe.h"
#include "probe_marker.h"
#include "ui/midi_monitor.h"
#include "ui/more_inputs.h"
#include "ui/widgets/biswitch.h"
#include "ui/widgets/spinedit.h"
#include "ui/workshop.h"
#include "virtual_gamepad.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QSpinBox>
#include <QTest>

#include <chrono>
#include <memory>
#include <thread>

#include <unistd.h>

namespace {

// Buttons: 0 Note (C4), 1 Sustain. The trigger is axis 2 ([Axis3]); buttons 13 and 14 (the
// joystick's 12 and 13) transpose down and up an octave.
QString profileText(const QString& axisKeys) {
    return QStringLiteral("[Controllers]\r\n"
                          "1=SLIDER Mod B 0 T 127 176 1 L\r\n"
                          "2=BUTTON Note B 128 T 144 0 60 100\r\n"
                          "3=BUTTON Sustain B 0 T 127 176 64 L\r\n"
                          "[Settings]\r\nResolution=10\r\nPeriod=10\r\n"
                          "[HorisontalAxis]\r\nxControllerID=0\r\n"
                          "[VerticalAxis]\r\nyControllerID=0\r\n"
                          "[Button1]\r\nb1ControllerID=1\r\n[Button2]\r\nb2ControllerID=1\r\n"
                          "[Axis3]\r\nControllerID=0\r\n") +
           axisKeys +
           QStringLiteral("[Button3]\r\nControllerID=0\r\n"
                          "[Button13]\r\nControllerID=-3\r\n[Button14]\r\nControllerID=-2\r\n");
}

// An SDL axis value for a travel from rest of `percent`.
int16_t travel(double percent) {
    return static_cast<int16_t>(-32768 + static_cast<int>(65535 * percent / 100));
}

class E2ePadTest : public GamepadWindowTest {
protected:
    E2ePadTest() : GamepadWindowTest("kp") {}

    void startOn(const QString& text) {
        openOn(text);
        startPlaying();
        // The trigger at rest, where a real one rests: SDL reports -32768 for it.
        axis(2, -32768);
        sent();
    }
    void trigger(double percent) { axis(2, travel(percent)); }

    // A pull from rest to full travel in ten even steps over `ms`, as a hand would make it: the
    // capture layer reads each step as it comes. Returns the strike's velocity, -1 when no strike
    // arrived. A strike written in a cycle the server ran late can be lost on the way (the soak
    // counts such losses apart): the pull is then made again from rest, twice at most.
    int pull(int ms) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const uint64_t lateBefore = midiDiagnostics().jackXruns;
            const int velocity = pullOnce(ms);
            if (velocity >= 0 || midiDiagnostics().jackXruns == lateBefore) return velocity;
            trigger(0);
            sent(); // the Off of the strike that was lost
        }
        return -1;
    }
    int pullOnce(int ms) {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        for (int k = 1; k <= 10; ++k) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(ms * 100 * k));
            EXPECT_TRUE(pad_->setAxis(2, travel(10.0 * k)));
        }
        if (!QTest::qWaitFor([&] { return !probe_.messages().empty(); }, 5000)) return -1;
        const Messages struck = sent();
        EXPECT_EQ(struck.size(), 1u) << "one strike for one pull";
        if (struck.size() != 1 || struck[0].size() != 3) return -1;
        EXPECT_EQ(struck[0][0], 0x90);
        EXPECT_EQ(struck[0][1], 60);
        return struck[0][2];
    }
};

} // namespace

TEST_F(E2ePadTest, AFastPullStrikesLouderThanASlowOneAndEachEndsWithItsOff) {
    startOn(profileText(QStringLiteral("Pad=1\r\n")));
    int velocities[2] = {};
    const int pulls[2] = {5, 300};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(pulls[i]);
        velocities[i] = pull(pulls[i]);
        ASSERT_GE(velocities[i], 1);
        trigger(0);
        EXPECT_EQ(sent(), (Messages{{0x80, 60, uint8_t(velocities[i])}}));
    }
    EXPECT_GT(velocities[0], velocities[1])
        << "5 ms: " << velocities[0] << ", 300 ms: " << velocities[1];
    RecordProperty("velocity_5ms", velocities[0]);
    RecordProperty("velocity_300ms", velocities[1]);
}

TEST_F(E2ePadTest, StrikesAtItsStrikePointEndsAtItsReleasePointAndNeverTwiceWhileHeld) {
    startOn(profileText(QStringLiteral("Pad=1\r\nPadOn=40\r\nPadOff=20\r\n")));
    MoreInputsWindow& more = openMoreInputs();
    MoreInputsWindow::Row* row = more.row(axisInput(2));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->pad->isChecked());
    EXPECT_EQ(row->padOn->value(), 40);
    EXPECT_EQ(row->padOff->value(), 20);
    struct Step {
        double percent;
        bool sends; // the strike or the Off
    };
    const Step steps[] = {{30, false}, {45, true},  {25, false}, {90, false},
                          {21, false}, {60, false}, {15, true},  {35, false}};
    for (const Step& s : steps) {
        trigger(s.percent);
        const Messages got = sent();
        EXPECT_EQ(got.size(), s.sends ? 1u : 0u) << s.percent << " %";
    }
    more.flushValues();
    EXPECT_EQ(row->value->text(), QStringLiteral("Off"));
}

TEST_F(E2ePadTest, TransposedNotesEndAsTheyBeganAcrossShiftsStopAndPanic) {
    startOn(profileText(QStringLiteral("Pad=1\r\n")));
    MoreInputsWindow& more = openMoreInputs();
    EXPECT_EQ(more.transpositionText(), QStringLiteral("Transposition: 0 semitones"));

    // Held through an octave up: it ends the C4 it began; the next press is C5.
    button(2, true);
    button(13, true);
    button(13, false);
    button(2, false);
    EXPECT_EQ(sent(), (Messages{{0x90, 60, 100}, {0x80, 60, 100}}));
    EXPECT_EQ(more.transpositionText(), QStringLiteral("Transposition: +12 semitones"));
    // The monitor's status says it too.
    window_->workshop()->showMonitor();
    ASSERT_NE(window_->workshop()->monitorWindow(), nullptr);
    EXPECT_TRUE(window_->workshop()->monitorWindow()->status->text().contains(
        QStringLiteral(", notes transposed +12 semitones")))
        << window_->workshop()->monitorWindow()->status->text().toStdString();
    // The pad struck at +12 ends its note after two octaves down.
    trigger(100);
    button(12, true);
    button(12, false);
    button(12, true);
    button(12, false);
    trigger(0);
    EXPECT_EQ(sent(), (Messages{{0x90, 72, 127}, {0x80, 72, 127}}));
    EXPECT_EQ(window_->player().transposition(), -12);

    // Stop while a button's note and the pad's sound at -12: the pad lets go at once; the
    // button's note ends with its release, as it began, though Stop took the transposition
    // back to 0.
    button(2, true);
    trigger(100);
    EXPECT_EQ(sent(), (Messages{{0x90, 48, 100}, {0x90, 48, 127}}));
    QTest::mouseClick(window_->Start, Qt::LeftButton);
    ASSERT_FALSE(window_->Running());
    EXPECT_EQ(sent(), (Messages{{0x80, 48, 127}}));
    EXPECT_EQ(more.transpositionText(), QStringLiteral("Transposition: 0 semitones"));
    EXPECT_FALSE(window_->workshop()->monitorWindow()->status->text().contains(
        QStringLiteral("transposed")));
    QTest::mouseClick(window_->Start, Qt::LeftButton);
    ASSERT_TRUE(window_->Running());
    button(2, false);
    button(2, true);
    EXPECT_EQ(sent(), (Messages{{0x80, 48, 100}, {0x90, 60, 100}}));

    // Panic also takes the transposition back to 0.
    button(13, true);
    button(13, false);
    EXPECT_EQ(window_->player().transposition(), 12);
    // A new period while playing captures again at once: the transposition stays.
    window_->Period->setValue(window_->Period->value() + 5);
    ASSERT_TRUE(window_->Running());
    EXPECT_EQ(window_->records().JoyPeriod, 15);
    EXPECT_EQ(window_->player().transposition(), 12);
    window_->PanicClick();
    EXPECT_EQ(window_->player().transposition(), 0);
    EXPECT_EQ(more.transpositionText(), QStringLiteral("Transposition: 0 semitones"));
}

TEST_F(E2ePadTest, MoreInputsSwitchesAnAxisToAPadAndOffersTheTransposingCodes) {
    startOn(profileText(QString()));
    MoreInputsWindow& more = openMoreInputs();
    MoreInputsWindow::Row& trigger3 = *more.row(axisInput(2));
    ASSERT_FALSE(trigger3.pad->isChecked());
    EXPECT_EQ(trigger3.definition->currentText(), QStringLiteral("Mod"));
    EXPECT_FALSE(trigger3.padOn->isEnabled());

    // A pad plays button definitions: the list holds them, none picked yet.
    trigger3.pad->setFocus();
    QTest::keyClick(trigger3.pad, Qt::Key_Space);
    EXPECT_TRUE(trigger3.padOn->isEnabled());
    EXPECT_EQ(trigger3.definition->currentText(), QStringLiteral("(none)"));
    EXPECT_EQ(trigger3.definition->itemText(1), QStringLiteral("Note"));
    trigger(100);
    EXPECT_EQ(sent(), Messages{}) << "no definition yet";
    trigger(0);
    trigger3.definition->setFocus();
    QTest::keyClick(trigger3.definition, Qt::Key_Down); // Note
    trigger3.padOn->setValue(60);
    trigger(50);
    EXPECT_EQ(sent(), Messages{}) << "short of the strike point";
    trigger(100);
    EXPECT_EQ(sent().size(), 1u);

    // The profile's codes show by name; a button picked for one transposes.
    EXPECT_EQ(more.row(buttonInput(12))->definition->currentText(), QStringLiteral("Octave down"));
    EXPECT_EQ(more.row(buttonInput(13))->definition->currentText(), QStringLiteral("Octave up"));
    MoreInputsWindow::Row& b5 = *more.row(buttonInput(4));
    b5.definition->setFocus();
    QTest::keyClicks(b5.definition, QStringLiteral("Semitone up"));
    ASSERT_EQ(b5.definition->currentText(), QStringLiteral("Semitone up"));
    button(4, true);
    button(4, false);
    EXPECT_EQ(window_->player().transposition(), 1);
    EXPECT_EQ(more.transpositionText(), QStringLiteral("Transposition: +1 semitone"));
    EXPECT_EQ(sent(), Messages{});
}
