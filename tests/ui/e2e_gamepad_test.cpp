// SPDX-License-Identifier: GPL-3.0-or-later
// A gamepad of 6 axes, 15 buttons and a hat (an SDL virtual joystick) through the window to the
// bytes at the test's JACK client: the further inputs with their definitions and channels, the
// fine mapping, the More inputs window's picks, their sections saved and loaded, unplug and stop.
#include "gamepad_window_fixture.h"

#include "core/extra_inputs.h"
#include "core/translation.h"
#include "devices/joystick/joystick_service.h"
#include "devices/mmsystem.h"
#include "jack_midi_probe.h"
#include "probe_marker.h"
#include "ui/assign_definition.h"
#include "ui/definitions_window.h"
#include "ui/learn_button.h"
#include "ui/mapping_plot.h"
#include "ui/more_inputs.h"
#include "ui/widgets/biswitch.h"
#include "ui/workshop.h"
#include "virtual_gamepad.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Sliders: 0 Mod, 1 Bend, then k = 2..7 "CC<18+k>" on controller 18 + k. Buttons: 0 Sustain,
// 1 Note, then k = 2..18 "K<k>" playing key 40 + k, and 19 HoldX.
QString padDefinitions() {
    QString s = QStringLiteral("[Controllers]\r\n"
                               "1=SLIDER Mod B 0 T 127 176 1 L\r\n"
                               "2=SLIDER Bend B 0 T 16383 224 L H\r\n"
                               "3=BUTTON Sustain B 0 T 127 176 64 L\r\n"
                               "4=BUTTON Note B 128 T 144 0 60 100\r\n");
    for (int k = 2; k <= 7; ++k)
        s += QStringLiteral("%1=SLIDER CC%2 B 0 T 127 176 %2 L\r\n").arg(3 + k).arg(18 + k);
    for (int k = 2; k <= 18; ++k)
        s += QStringLiteral("%1=BUTTON K%2 B 128 T 144 0 %3 100\r\n").arg(9 + k).arg(k).arg(40 + k);
    return s + QStringLiteral("28=BUTTON HoldX T 0 255\r\n");
}

QString mainSettings(const QString& mapping = {}) {
    return QStringLiteral("[Settings]\r\nResolution=10\r\nPeriod=10\r\n") +
           (mapping.isEmpty() ? QString() : QStringLiteral("Mapping=") + mapping + "\r\n") +
           QStringLiteral("[HorisontalAxis]\r\nxChannel=1\r\nxControllerID=0\r\n"
                          "[VerticalAxis]\r\nyChannel=2\r\nyControllerID=1\r\n"
                          "[Button1]\r\nb1ControllerID=0\r\nb1Channel=1\r\n"
                          "[Button2]\r\nb2ControllerID=1\r\nb2Channel=1\r\n");
}

// Axis a (2..5) on slider a, channel a + 1 (CC 20 + a); button b (2..14) on K<b>, channel
// b % 16 + 1; hat direction d on K<15 + d>, channel 10.
QString everyInputSections() {
    QString s;
    for (int a = 2; a <= 5; ++a)
        s += QStringLiteral("[Axis%1]\r\nControllerID=%2\r\nChannel=%3\r\n")
                 .arg(a + 1)
                 .arg(a)
                 .arg(a + 1);
    for (int b = 2; b <= 14; ++b)
        s += QStringLiteral("[Button%1]\r\nControllerID=%2\r\nChannel=%3\r\n")
                 .arg(b + 1)
                 .arg(b)
                 .arg(b % 16 + 1);
    const char* dirs[] = {"Up", "Right", "Down", "Left"};
    for (int d = 0; d < 4; ++d)
        s += QStringLiteral("[Hat1%1]\r\nControllerID=%2\r\nChannel=10\r\n")
                 .arg(QLatin1String(dirs[d]))
                 .arg(15 + d);
    return s;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class E2eGamepadTest : public GamepadWindowTest {
protected:
    E2eGamepadTest() : GamepadWindowTest("kg") {}
};

TEST_F(E2eGamepadTest, EveryFurtherInputReachesMidiWithItsDefinitionAndChannel) {
    openOn(padDefinitions() + mainSettings() + everyInputSections());
    MoreInputsWindow& more = openMoreInputs();
    startPlaying();

    for (int a = 2; a <= 5; ++a) {
        axis(a, 32767);
        EXPECT_EQ(sent(), (Messages{{uint8_t(0xB0 + a), uint8_t(18 + a), 120}})) << "axis " << a;
    }
    more.flushValues();
    // The live value is the one sent less the middle of the range, as in the main window.
    EXPECT_EQ(more.row(axisInput(5))->value->text(), QStringLiteral("57"));

    for (int b = 2; b <= 14; ++b) {
        const uint8_t ch = uint8_t(b % 16);
        button(b, true);
        more.flushValues();
        EXPECT_EQ(more.row(buttonInput(b))->value->text(), QStringLiteral("On"));
        button(b, false);
        EXPECT_EQ(sent(), (Messages{{uint8_t(0x90 + ch), uint8_t(40 + b), 100},
                                    {uint8_t(0x80 + ch), uint8_t(40 + b), 100}}))
            << "button " << b;
    }
    hat(SDL_HAT_RIGHTUP);
    hat(SDL_HAT_LEFT);
    EXPECT_EQ(
        sent(),
        (Messages{
            {0x99, 55, 100}, {0x99, 56, 100}, {0x89, 55, 100}, {0x89, 56, 100}, {0x99, 58, 100}}));
    hat(SDL_HAT_CENTERED);
    EXPECT_EQ(sent(), (Messages{{0x89, 58, 100}}));

    // The main window's four stay as they were.
    button(1, true);
    EXPECT_EQ(sent(), (Messages{{0x90, 60, 100}}));
}

// The plot offers every further axis of the pad under its More inputs name, and marks where its
// stick is while it plays.
TEST_F(E2eGamepadTest, ThePlotOfAFurtherAxisMarksWhereItsStickIs) {
    openOn(padDefinitions() + mainSettings() + everyInputSections());
    MoreInputsWindow& more = openMoreInputs();
    startPlaying();
    window_->workshop()->showDefinitions();
    DefinitionsWindow& d = *window_->workshop()->definitionsWindow();
    d.line->clear(); // the axis's own definition
    ASSERT_EQ(d.plotAxis->count(), 6) << "the two of the main window and the pad's four further";
    for (int a = 2; a <= 5; ++a) {
        const int item = d.plotAxis->findData(a);
        ASSERT_GE(item, 0) << "axis " << a;
        EXPECT_EQ(d.plotAxis->itemText(item), more.row(axisInput(a))->name->text());
    }
    d.plotAxis->setCurrentIndex(d.plotAxis->findData(3));
    ASSERT_EQ(d.plot->axis(), 3);
    EXPECT_FALSE(d.plot->liveSample()) << "the stick has not moved yet";
    axis(3, 32767);
    const std::optional<PlotSample> live = d.plot->liveSample();
    ASSERT_TRUE(live);
    EXPECT_EQ(live->position, 65535);
    EXPECT_EQ(live->value, axisValue(d.plot->drawnAssignment(), 65535, kExtraAxisKind,
                                     window_->records().Mapping));
    EXPECT_EQ(sent(), (Messages{{0xB3, 21, uint8_t(live->value)}}))
        << "what the plot marks is sent";
}

TEST_F(E2eGamepadTest, FineMappingReachesEverySevenBitValueOnASlowSweep) {
    // Fine from the profile; then classic, picked in the More inputs window while playing.
    openOn(padDefinitions() + mainSettings(QStringLiteral("fine")) +
           QStringLiteral("[Axis4]\r\nControllerID=3\r\nChannel=1\r\n"));
    MoreInputsWindow& more = openMoreInputs();
    auto* fine = more.findChild<QCheckBox*>(QStringLiteral("fineMapping"));
    ASSERT_TRUE(fine->isChecked());
    startPlaying();
    for (const bool fineMapping : {true, false}) {
        SCOPED_TRACE(fineMapping ? "fine" : "classic");
        if (!fineMapping) {
            fine->setFocus();
            QTest::keyClick(fine, Qt::Key_Space);
            ASSERT_EQ(Globals.Mapping, AxisMapping::Classic);
        }
        if (fineMapping) axis(3, 32767); // the classic round starts there
        // Fine: every 7-bit value; classic: steps of 10.
        std::set<int> expected{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
        if (fineMapping)
            for (int v = 0; v < 128; ++v)
                expected.insert(v);
        // A message written in a cycle the server ran late can be lost on the way (the soak
        // counts such losses apart), and on a loaded machine a value was seen missing now and
        // then: the sweep is made again when one is, twice at most. A value the mapping never
        // gives is missing every time.
        std::vector<int> values;
        for (int attempt = 0; attempt < 3; ++attempt) {
            axis(3, 0);
            axis(3, -32768);
            // The bottom's value, and then the values of a slow sweep to the top.
            const Messages bottom = sent();
            ASSERT_FALSE(bottom.empty());
            values = {bottom.back()[2]};
            for (int v = -32768 + 200; v <= 32767; v += 200)
                axis(3, int16_t(v));
            axis(3, 32767);
            for (const Bytes& b : sent()) {
                EXPECT_EQ(b[0], 0xB0);
                EXPECT_EQ(b[1], 21);
                values.push_back(b[2]);
            }
            if (std::set<int>(values.begin(), values.end()) == expected) break;
        }
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
        const std::set<int> distinct(values.begin(), values.end());
        EXPECT_EQ(distinct.size(), values.size()) << "each value once";
        EXPECT_EQ(distinct, expected);
    }
}

TEST_F(E2eGamepadTest, APickInMoreInputsPlaysFromTheNextEvent) {
    TJoyCntrl& w = openOn(padDefinitions() + mainSettings());
    MoreInputsWindow& more = openMoreInputs();
    // One row per further input, named by the joystick layer.
    ASSERT_EQ(more.rows().size(), 4u + 13u + 4u);
    EXPECT_EQ(more.rows()[0].name->text(), QStringLiteral("Axis 3"));
    EXPECT_EQ(more.rows()[4].name->text(), QStringLiteral("Button 3"));
    EXPECT_EQ(more.rows().back().name->text(), QStringLiteral("Hat 1 left"));
    startPlaying();

    axis(2, 32767);
    EXPECT_EQ(sent(), Messages{}) << "no definition yet";

    MoreInputsWindow::Row& a3 = *more.row(axisInput(2));
    a3.definition->setFocus();
    QTest::keyClick(a3.definition, Qt::Key_Down); // (none) -> Mod
    ASSERT_EQ(a3.definition->currentText(), QStringLiteral("Mod"));
    a3.channel->setFocus();
    QTest::keyClick(a3.channel, Qt::Key_Up); // channel 2
    axis(2, 0);
    EXPECT_EQ(sent(), (Messages{{0xB1, 0x01, 60}}));

    QTest::keyClick(a3.definition, Qt::Key_Down); // Bend, 14-bit
    a3.reverse->setFocus();
    QTest::keyClick(a3.reverse, Qt::Key_Space);
    axis(2, -32768);
    EXPECT_EQ(sent(), (Messages{{0xE1, 0x7C, 0x7F}})) << "reversed: the top at the bottom";
    a3.pause->setFocus();
    QTest::keyClick(a3.pause, Qt::Key_Space);
    axis(2, 32767);
    EXPECT_EQ(sent(), Messages{}) << "paused";
    QTest::keyClick(a3.pause, Qt::Key_Space);
    a3.centre->setFocus();
    QTest::keyClick(a3.centre, Qt::Key_Home); // centre 0
    axis(2, 0);
    EXPECT_EQ(sent(), (Messages{{0xE1, 0x00, 0x00}}));

    MoreInputsWindow::Row& b9 = *more.row(buttonInput(8));
    b9.definition->setFocus();
    QTest::keyClick(b9.definition, Qt::Key_Down);
    QTest::keyClick(b9.definition, Qt::Key_Down); // Note
    button(8, true);
    EXPECT_EQ(sent(), (Messages{{0x90, 60, 100}}));
    QTest::keyClick(b9.definition, Qt::Key_Up); // Sustain, picked with the button held
    button(8, false);
    EXPECT_EQ(sent(), (Messages{{0xB0, 64, 0}}));

    // A hold definition on a further button holds the main window's horizontal axis.
    // (The last definition: the transposing entries follow the definitions.)
    QTest::keyClicks(b9.definition, QStringLiteral("HoldX"));
    ASSERT_EQ(b9.definition->currentText(), QStringLiteral("HoldX"));
    button(8, true);
    EXPECT_FALSE(w.xPause->isChecked());
    button(8, false);
    EXPECT_TRUE(w.xPause->isChecked()) << "released: the axis is paused";
    EXPECT_EQ(sent(), Messages{}) << "a hold button sends no MIDI";

    // Back to none: the button sends nothing.
    QTest::keyClick(b9.definition, Qt::Key_Home);
    EXPECT_EQ(b9.definition->currentText(), QStringLiteral("(none)"));
    button(8, true);
    EXPECT_EQ(sent(), Messages{});
}

TEST_F(E2eGamepadTest, SectionsSavedAndLoadedThroughTheWindow) {
    // A first close writes the main window's eighteen keys; a second one, with the More inputs
    // window opened but nothing set in it, leaves the file byte for byte.
    openOn(padDefinitions() + mainSettings());
    window_->close();
    window_.reset();
    const QByteArray plain = fileBytes(iniPath_);
    open();
    openMoreInputs();
    window_->close();
    window_.reset();
    EXPECT_EQ(fileBytes(iniPath_), plain) << "nothing set: the profile is as it was";

    open();
    MoreInputsWindow& more = openMoreInputs();
    MoreInputsWindow::Row& a5 = *more.row(axisInput(4));
    a5.definition->setCurrentIndex(4); // CC21
    a5.channel->setValue(7);
    a5.reverse->setChecked(true);
    a5.centre->setValue(3);
    a5.range->setValue(8);
    a5.pause->setChecked(true);
    more.row(buttonInput(14))->definition->setCurrentIndex(19); // K18
    more.row(buttonInput(14))->channel->setValue(16);
    more.row(hatInput(0, HatDirection::Down))->definition->setCurrentIndex(2); // Note
    more.findChild<QCheckBox*>(QStringLiteral("fineMapping"))->setChecked(true);
    window_->close();
    window_.reset();

    EXPECT_EQ(valueOf("Settings", "Mapping"), QStringLiteral("fine"));
    EXPECT_EQ(valueOf("Axis5", "ControllerID"), QStringLiteral("3"));
    EXPECT_EQ(valueOf("Axis5", "Channel"), QStringLiteral("7"));
    EXPECT_EQ(valueOf("Axis5", "Reverse"), QStringLiteral("1"));
    EXPECT_EQ(valueOf("Axis5", "Stop"), QStringLiteral("1"));
    EXPECT_EQ(valueOf("Axis5", "CenterPosition"), QStringLiteral("3"));
    EXPECT_EQ(valueOf("Axis5", "SensitivityPosition"), QStringLiteral("8"));
    EXPECT_EQ(valueOf("Button15", "ControllerID"), QStringLiteral("18"));
    EXPECT_EQ(valueOf("Button15", "Channel"), QStringLiteral("16"));
    EXPECT_EQ(valueOf("Hat1Down", "ControllerID"), QStringLiteral("1"));
    const QByteArray saved = fileBytes(iniPath_);

    // Loaded again: the rows show it, the records have it, and a close changes nothing.
    resetGlobals();
    open();
    EXPECT_EQ(Globals.Mapping, AxisMapping::Fine);
    MoreInputsWindow& again = openMoreInputs();
    const MoreInputsWindow::Row& r = *again.row(axisInput(4));
    EXPECT_EQ(r.definition->currentText(), QStringLiteral("CC21"));
    EXPECT_EQ(r.channel->value(), 7);
    EXPECT_TRUE(r.reverse->isChecked());
    EXPECT_EQ(r.centre->value(), 3);
    EXPECT_EQ(r.range->value(), 8);
    EXPECT_TRUE(r.pause->isChecked());
    EXPECT_EQ(again.row(buttonInput(14))->definition->currentText(), QStringLiteral("K18"));
    EXPECT_EQ(again.row(hatInput(0, HatDirection::Down))->definition->currentText(),
              QStringLiteral("Note"));
    EXPECT_TRUE(again.findChild<QCheckBox*>(QStringLiteral("fineMapping"))->isChecked());
    window_->close();
    window_.reset();
    EXPECT_EQ(fileBytes(iniPath_), saved);

    // With no joystick there, the window lists what the profile has.
    pad_->detach();
    open();
    MoreInputsWindow& none = openMoreInputs();
    EXPECT_TRUE(none.headline().startsWith(QStringLiteral("No joystick is connected")));
    ASSERT_EQ(none.rows().size(), 3u);
    EXPECT_EQ(none.rows()[0].name->text(), QStringLiteral("Axis 5"));
    EXPECT_EQ(none.rows()[1].name->text(), QStringLiteral("Button 15"));
    EXPECT_EQ(none.rows()[2].name->text(), QStringLiteral("Hat 1 down"));
}

TEST_F(E2eGamepadTest, UnplugWithFurtherButtonsHeldSendsTheirRelease) {
    openOn(padDefinitions() + mainSettings() + everyInputSections());
    startPlaying();
    button(5, true);
    button(14, true);
    hat(SDL_HAT_DOWN);
    sent();
    const uint64_t before = posted();
    ASSERT_TRUE(pad_->detach());
    ASSERT_TRUE(QTest::qWaitFor([&] { return posted() >= before + 3; }, 5000));
    QCoreApplication::sendPostedEvents(window_.get(), 0);
    Messages got = sent();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (Messages{{0x85, 45, 100}, {0x89, 57, 100}, {0x8E, 54, 100}}));
}

TEST_F(E2eGamepadTest, NothingQueuedBeforeAStopIsTranslatedAfterIt) {
    openOn(padDefinitions() + mainSettings() + everyInputSections());
    startPlaying();
    const uint64_t before = posted();
    ASSERT_TRUE(pad_->setButton(6, true));
    ASSERT_TRUE(pad_->setAxis(3, 32767));
    ASSERT_TRUE(pad_->setHat(0, SDL_HAT_UP));
    ASSERT_TRUE(QTest::qWaitFor([&] { return posted() >= before + 3; }, 5000));
    QTest::mouseClick(window_->Start, Qt::LeftButton); // Stop, the messages still queued
    ASSERT_FALSE(window_->Running());
    QCoreApplication::sendPostedEvents(window_.get(), 0);
    EXPECT_EQ(sent(), Messages{});
}

TEST_F(E2eGamepadTest, ARefilledListKeepsTheFurtherInputsSelectionByName) {
    openOn(padDefinitions() + mainSettings() + everyInputSections());
    MoreInputsWindow& more = openMoreInputs();
    startPlaying();
    // The first slider becomes a button: every slider's index moves down, every button's up.
    QString text = QString::fromUtf8(fileBytes(iniPath_));
    text.replace(QStringLiteral("1=SLIDER Mod B 0 T 127 176 1 L"),
                 QStringLiteral("1=BUTTON Bt B 0 T 127 176 65 L"));
    writeProfile(text);
    window_->workshop()->reloadDefinitions();
    EXPECT_EQ(more.row(axisInput(2))->definition->currentText(), QStringLiteral("CC20"));
    EXPECT_EQ(more.row(buttonInput(2))->definition->currentText(), QStringLiteral("K2"));
    // While running, the next event plays the same definitions.
    axis(2, 32767);
    button(2, true);
    EXPECT_EQ(sent(), (Messages{{0xB2, 20, 120}, {0x92, 42, 100}}));
}

TEST_F(E2eGamepadTest, MoreInputsOfAGamepadFitOnASmallScreen) {
    pad_.reset();
    pad_ = std::make_unique<VirtualGamepad>(GamepadShape{.controller = true, .name = "Pad"});
    openOn(padDefinitions() + mainSettings() + everyInputSections());
    MoreInputsWindow& more = openMoreInputs();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&more));
    EXPECT_EQ(more.rows()[0].name->text(), QStringLiteral("Right stick X"));
    EXPECT_EQ(more.row(buttonInput(2))->name->text(), QStringLiteral("X"));
    const QSize size = more.frameGeometry().size();
    EXPECT_LE(size.width(), 1280);
    EXPECT_LE(size.height(), 760) << "room for a panel on a 1280x800 screen";
    EXPECT_EQ(window_->size(), QSize(438, 360)) << "the main window stays as designed";
    if (const QByteArray dir = qgetenv("KORVANE_SCREENSHOT_DIR"); !dir.isEmpty())
        more.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/more-inputs.png"));
}

// An axis played as a pad takes a button definition: Assign to… of a button gives it to a pulled
// pad and not to a stick, a slider goes to a stick and not to the pad, Learn finds the pad's row
// with the button definitions in its list, and the pad plays what it was given.
TEST_F(E2eGamepadTest, APadTakesAButtonDefinitionByTouchAndNotASlider) {
    TJoyCntrl& w =
        openOn(padDefinitions() + mainSettings() + QStringLiteral("[Axis5]\r\nPad=1\r\n"));
    w.selectOutput(probeEntry_);
    w.workshop()->showDefinitions();
    DefinitionsWindow& d = *w.workshop()->definitionsWindow();
    AssignByTouch& assign = *d.assignButton;
    KorvaneGlobals& g = w.records();

    d.key->setValue(3); // Sustain: button 0
    QTest::mouseClick(&assign, Qt::LeftButton);
    ASSERT_TRUE(assign.learning());
    EXPECT_EQ(d.verdict->text(),
              QStringLiteral("Press the button (or pull the pad) that is to play key 3."));
    axis(3, 30000); // a stick does not take a button
    EXPECT_TRUE(assign.learning());
    axis(4, 30000);
    EXPECT_FALSE(assign.learning());
    EXPECT_EQ(g.Extra.axis(4)->A.ControllerID, 0);
    EXPECT_EQ(g.Extra.axis(4)->A.Def.Msg[1], 64);
    EXPECT_TRUE(d.verdict->text().startsWith(QStringLiteral("Key 3 assigned to ")))
        << d.verdict->text().toStdString();

    d.key->setValue(2); // Bend: slider 1
    QTest::mouseClick(&assign, Qt::LeftButton);
    axis(4, -30000); // the pad does not take a slider
    EXPECT_TRUE(assign.learning());
    axis(3, -30000);
    EXPECT_FALSE(assign.learning());
    EXPECT_EQ(g.Extra.axis(3)->A.ControllerID, 1);
    EXPECT_EQ(g.Extra.axis(4)->A.ControllerID, 0) << "the pad kept its button";

    MoreInputsWindow& more = openMoreInputs();
    QTest::mouseClick(more.learn, Qt::LeftButton);
    axis(4, 30000);
    ASSERT_EQ(more.selectedInput(), std::optional<JoyInput>(axisInput(4)));
    const QComboBox* list = more.row(axisInput(4))->definition;
    EXPECT_EQ(list->currentText(), QStringLiteral("Sustain"));
    EXPECT_EQ(list->count(), 1 + g.ButtonCount) << "(none) and the buttons, no transposing";
    EXPECT_EQ(sent(), Messages{}) << "played while stopped";

    // The pad strikes its button definition: controller 64, with the velocity of the pull.
    QTest::mouseClick(w.Start, Qt::LeftButton);
    ASSERT_TRUE(w.Running());
    axis(4, -32768); // at rest
    EXPECT_EQ(sent(), Messages{});
    axis(4, 32767);
    const Messages struck = sent();
    ASSERT_EQ(struck.size(), 1u);
    EXPECT_EQ(struck[0][0], 0xB0);
    EXPECT_EQ(struck[0][1], 64);
    EXPECT_GT(struck[0][2], 0);
}

} // namespace

// A pad plugged in while the switch waits at Start has a record for every further input as
// soon as it plays, More inputs unopened; a bigger pad plugged in later grows them again.
TEST_F(E2eGamepadTest, APadPluggedInWhileRunningHasARecordForEveryInput) {
    pad_.reset();
    TJoyCntrl& w = openOn(padDefinitions() + mainSettings());
    w.selectOutput(probeEntry_);
    QTest::mouseClick(w.Start, Qt::LeftButton);
    ASSERT_TRUE(w.waitingForJoystick());
    pad_ = std::make_unique<VirtualGamepad>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Running(); }, 5000));
    const ExtraInputs& extra = w.records().Extra;
    EXPECT_EQ(extra.Axes.size(), 4u);
    EXPECT_EQ(extra.Buttons.size(), 13u);
    EXPECT_EQ(extra.Hats.size(), 4u);

    pad_.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.player().joystick().present(); }, 5000));
    GamepadShape bigger;
    bigger.axes = 8;
    bigger.buttons = 20;
    bigger.hats = 2;
    pad_ = std::make_unique<VirtualGamepad>(bigger);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.player().joystick().present(); }, 5000));
    EXPECT_EQ(extra.Axes.size(), 6u);
    EXPECT_EQ(extra.Buttons.size(), 18u);
    EXPECT_EQ(extra.Hats.size(), 8u);
    EXPECT_EQ(w.workshop()->moreInputsWindow(), nullptr);
}

// A dead zone through the real capture: a pitch bend on the horizontal axis sends exactly 8192
// anywhere inside its zone in both mappings, and just outside it the values next to the centre;
// a trigger's zone lies at its rest and sends its rest value there.
TEST_F(E2eGamepadTest, ADeadZoneSendsTheExactCentreAndGoesOnWithoutAJump) {
    pad_ = std::make_unique<VirtualGamepad>(GamepadShape{6, 15, 1, true, 0, 0, "Virtual pad"});
    ASSERT_TRUE(pad_->attached());
    TJoyCntrl& w =
        openOn(padDefinitions() + QStringLiteral("[Settings]\r\nResolution=10\r\nPeriod=10\r\n"
                                                 "[HorisontalAxis]\r\nxControllerID=1\r\n"
                                                 "xDeadZone=10\r\n"
                                                 "[VerticalAxis]\r\nyStop=1\r\n"
                                                 "[Axis5]\r\nControllerID=0\r\nDeadZone=10\r\n"));
    startPlaying();
    ASSERT_TRUE(w.records().Extra.axis(4)->Zone.Trigger) << "the left trigger is not told";

    // 10 % of the way from the middle to an end: SDL values -3276 to 3275 (positions 29492 to
    // 36043) send the centre.
    for (const AxisMapping mapping : {AxisMapping::Classic, AxisMapping::Fine}) {
        const bool fine = mapping == AxisMapping::Fine;
        SCOPED_TRACE(fine ? "fine" : "classic");
        w.records().Mapping = mapping;
        axis(0, 32767); // the end: 16380 classic, 16383 fine
        EXPECT_EQ(sent(), (Messages{{0xE0, uint8_t(fine ? 0x7F : 0x7C), 0x7F}}));
        axis(0, 2000);
        axis(0, -3000);
        axis(0, 3275);
        EXPECT_EQ(sent(), (Messages{{0xE0, 0x00, 0x40}})); // 8192, once
        axis(0, -3277);                                    // just below the zone
        EXPECT_EQ(sent(), (Messages{{0xE0, uint8_t(fine ? 0x7F : 0x7E), 0x3F}})); // 8191 / 8190
        axis(0, 3276); // just above it: the centre again, never back below it
        EXPECT_EQ(sent(), (Messages{{0xE0, 0x00, 0x40}}));
    }

    // The trigger rests at SDL's -32768; its zone is the first tenth of its pull.
    axis(4, -32768);
    axis(4, -28000);
    axis(4, -26215); // position 6553: the edge, still the rest value
    EXPECT_EQ(sent(), Messages{});
    axis(4, 32767);
    axis(4, -30000);
    EXPECT_EQ(sent(), (Messages{{0xB0, 0x01, 0x7F}, {0xB0, 0x01, 0x00}}));
}

// Learn with the switch at Stop and an output open: the joystick is heard without playing, the
// one further input touched is learned and nothing else (a drifting axis, the main window's
// inputs, a later press), its row selected with its definition list ready; Escape leaves
// learning and releases the joystick again. While running, learning works the same.
TEST_F(E2eGamepadTest, LearnPicksTheTouchedInputAndNothingElse) {
    TJoyCntrl& w = openOn(padDefinitions() + mainSettings() + everyInputSections());
    w.selectOutput(probeEntry_);
    ASSERT_NE(w.hMidiOut(), 0u);
    ASSERT_FALSE(w.Running());
    sent();
    MoreInputsWindow& more = openMoreInputs();
    QTest::mouseClick(more.learn, Qt::LeftButton);
    ASSERT_TRUE(more.learn->learning());
    ASSERT_TRUE(joystickServiceState().captured) << "the joystick is not listened to";

    axis(3, 3000); // a drift, within a quarter of the way
    axis(3, -2500);
    axis(0, 32767); // the main window's inputs are set there
    button(1, true);
    button(1, false);
    EXPECT_TRUE(more.learn->learning());
    EXPECT_EQ(more.selectedInput(), std::nullopt);

    axis(4, 20000);
    EXPECT_FALSE(more.learn->learning());
    EXPECT_FALSE(w.player().learning());
    EXPECT_EQ(more.selectedInput(), std::optional<JoyInput>(axisInput(4)));
    EXPECT_EQ(more.focusWidget(), more.row(axisInput(4))->definition);
    EXPECT_FALSE(joystickServiceState().captured) << "still listening after learning";
    EXPECT_EQ(sent(), Messages{}) << "played while stopped";
    EXPECT_EQ(w.records().LastX, 0);

    QTest::mouseClick(more.learn, Qt::LeftButton);
    ASSERT_TRUE(joystickServiceState().captured);
    QTest::keyClick(&more, Qt::Key_Escape);
    EXPECT_FALSE(more.learn->learning());
    EXPECT_FALSE(w.player().learning());
    EXPECT_FALSE(joystickServiceState().captured);

    // Running: the touched input plays as always and is learned.
    QTest::mouseClick(w.Start, Qt::LeftButton);
    ASSERT_TRUE(w.Running());
    QTest::mouseClick(more.learn, Qt::LeftButton);
    button(6, true);
    EXPECT_EQ(more.selectedInput(), std::optional<JoyInput>(buttonInput(6)));
    EXPECT_FALSE(more.learn->learning());
    button(6, false);
    EXPECT_EQ(sent(), (Messages{{0x96, 46, 100}, {0x86, 46, 100}}));
    // Back to Stop while learning: still heard, nothing played.
    QTest::mouseClick(more.learn, Qt::LeftButton);
    QTest::mouseClick(w.Start, Qt::LeftButton);
    ASSERT_FALSE(w.Running());
    ASSERT_TRUE(more.learn->learning());
    button(7, true);
    EXPECT_EQ(more.selectedInput(), std::optional<JoyInput>(buttonInput(7)));
    EXPECT_FALSE(joystickServiceState().captured) << "learning ended, the joystick is let go";
    EXPECT_EQ(sent(), Messages{});
    ASSERT_TRUE(pad_->setButton(7, false));
}

// "Assign to…" in the definitions window: the definition under the editor's key goes to the next
// input touched that takes its kind, the main window's four included; a key without a saved
// definition does not start learning.
TEST_F(E2eGamepadTest, AssignToGivesTheEditedDefinitionToTheNextInputTouched) {
    TJoyCntrl& w = openOn(padDefinitions() + mainSettings());
    w.selectOutput(probeEntry_);
    w.workshop()->showDefinitions();
    DefinitionsWindow& d = *w.workshop()->definitionsWindow();
    AssignByTouch& assign = *d.assignButton;

    d.key->setValue(2); // Bend: slider 1
    QTest::mouseClick(&assign, Qt::LeftButton);
    ASSERT_TRUE(assign.learning());
    button(5, true); // a button does not take a slider
    button(5, false);
    EXPECT_TRUE(assign.learning());
    axis(3, 30000);
    EXPECT_FALSE(assign.learning());
    EXPECT_EQ(w.records().Extra.axis(3)->A.ControllerID, 1);
    EXPECT_EQ(w.records().Extra.axis(3)->A.Def.HighPos, 2);
    EXPECT_EQ(d.verdict->text(), QStringLiteral("Key 2 assigned to Axis 4."));

    d.key->setValue(3); // Sustain: button 0, to the main window's button 2
    QTest::mouseClick(&assign, Qt::LeftButton);
    axis(2, -30000); // an axis does not take a button
    button(1, true);
    EXPECT_FALSE(assign.learning());
    EXPECT_EQ(w.b2Controllers->currentIndex(), 0);
    EXPECT_EQ(std::memcmp(&w.records().Btn2.Def, &w.records().Buttons[0], sizeof(TControllerDef)),
              0);
    ASSERT_TRUE(pad_->setButton(1, false));

    d.key->setValue(100);
    QTest::mouseClick(&assign, Qt::LeftButton);
    EXPECT_FALSE(assign.learning());
    EXPECT_FALSE(w.player().learning());
    EXPECT_EQ(d.verdict->text(),
              QStringLiteral("Key 100 holds no saved definition: save it first."));
    EXPECT_EQ(sent(), Messages{}) << "played while stopped";

    // The assigned axis plays its new definition.
    QTest::mouseClick(w.Start, Qt::LeftButton);
    ASSERT_TRUE(w.Running());
    axis(3, 32767);
    EXPECT_EQ(sent(), (Messages{{0xE0, 0x7C, 0x7F}}));
}
