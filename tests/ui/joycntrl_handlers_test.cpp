// SPDX-License-Identifier: GPL-3.0-or-later
// The small handlers and their Tag dispatch, the controls driving them, F1, Init running once,
// and the commands that must do nothing while stopped or without an output.
#include "devices/midi/midi_handle_output.h"
#include "joycntrl_fixture.h"

#include "core/translation.h"

#include "ui/widgets/aboutbox.h"
#include "ui/widgets/biswitch.h"
#include "ui/widgets/radiogroup.h"
#include "ui/widgets/spinedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <cstring>
#include <functional>

namespace {

// The state the handlers write, as raw bytes: unchanged memory compares equal.
struct StateBytes {
    // The size must equal what take() writes: four records, then the two 16-bit values. A field
    // added there without more room here would write past the array.
    unsigned char bytes[4 * sizeof(TAssignment) + 2 * sizeof(uint16_t)];
    static StateBytes take() {
        StateBytes s{};
        unsigned char* p = s.bytes;
        for (const TAssignment* a :
             {&Globals.AxisX, &Globals.AxisY, &Globals.Btn1, &Globals.Btn2}) {
            // A raw byte copy takes the padding and any member of TAssignment, so a new field is
            // covered without a change here. The result is good for comparing two moments of the
            // same globals, not two different assignments.
            std::memcpy(p, a, sizeof *a);
            p += sizeof *a;
        }
        // By now p stands just past the fourth record, so the resolution and, right behind it, the
        // period fill the array to its last byte.
        std::memcpy(p, &Globals.JoyResolution, sizeof(uint16_t));
        std::memcpy(p + sizeof(uint16_t), &Globals.JoyPeriod, sizeof(uint16_t));
        return s;
    }
    bool operator==(const StateBytes& o) const {
        return std::memcmp(bytes, o.bytes, sizeof bytes) == 0;
    }
};

// Compares field by field because padding may differ between a definition and its copy. Msg is an
// array, so its whole content is compared by size; comparing the names alone would compare
// addresses.
bool sameDef(const TControllerDef& a, const TControllerDef& b) {
    return a.Bottom == b.Bottom && a.Top == b.Top && a.Half == b.Half && a.Count == b.Count &&
           a.LowPos == b.LowPos && a.HighPos == b.HighPos &&
           std::memcmp(a.Msg, b.Msg, sizeof a.Msg) == 0;
}

// A value-initialised definition is the state of an assignment to which no list entry has been
// copied yet.
bool isZeroDef(const TControllerDef& d) {
    return sameDef(d, TControllerDef{});
}

} // namespace

class JoyCntrlHandlers : public JoyCntrlTest {
protected:
    // The profile has to be written before open(), since showing the window runs Init, which reads
    // it. Of its four entries two are SLIDER and two BUTTON, so 1 is the last valid index in both
    // lists. The counts use EXPECT because an ASSERT macro cannot leave a function that returns a
    // value.
    TJoyCntrl& openWithDefinitions() {
        writeProfile(definitions());
        TJoyCntrl& w = open();
        EXPECT_EQ(Globals.SliderCount, 2);
        EXPECT_EQ(Globals.ButtonCount, 2);
        return w;
    }
};

TEST_F(JoyCntrlHandlers, EachHandlerActsOnItsTagsOnly) {
    TJoyCntrl& w = openWithDefinitions();
    using Handler = std::function<void(QObject*)>;
    struct Row {
        const char* what;
        int tag;
        std::function<void()> prepare; // sets the control without running its handler
        Handler run;
        std::function<bool()> stored;
    };
    // The blocker lives until f returns, so the control changes silently. Without it the control's
    // own signal could store the value first, and the direct call would prove nothing.
    auto blocked = [](QObject* o, const std::function<void()>& f) {
        const QSignalBlocker b(o);
        f();
    };
    // In the three-digit tags the hundreds choose the assignment (1 AxisX, 2 AxisY, 3 Btn1, 4
    // Btn2) and the last digit the setting: 1 channel, 2 centre, 3 range, 4 definition, 5 reverse,
    // 6 pause. So 204 is the definition of AxisY. Tags 12 and 13 belong to no assignment.
    const Row rows[] = {
        {"evScrollBar x centre", 102, [] {}, [&w](QObject* s) { w.evScrollBar(s, 0, 7); },
         [] { return Globals.AxisX.Center == 7; }},
        {"evScrollBar x range", 103, [] {}, [&w](QObject* s) { w.evScrollBar(s, 0, 3); },
         [] { return Globals.AxisX.Sens == 3; }},
        {"evScrollBar y centre", 202, [] {}, [&w](QObject* s) { w.evScrollBar(s, 0, 1); },
         [] { return Globals.AxisY.Center == 1; }},
        {"evScrollBar y range", 203, [] {}, [&w](QObject* s) { w.evScrollBar(s, 0, 0); },
         [] { return Globals.AxisY.Sens == 0; }},
        {"SetChannel x", 101, [&] { blocked(w.xChan, [&] { w.xChan->setItemIndex(9); }); },
         [&w](QObject* s) { w.SetChannel(s); }, [] { return Globals.AxisX.Channel == 9; }},
        {"SetChannel y", 201, [&] { blocked(w.YChan, [&] { w.YChan->setItemIndex(3); }); },
         [&w](QObject* s) { w.SetChannel(s); }, [] { return Globals.AxisY.Channel == 3; }},
        {"SetChannel b1", 301, [&] { blocked(w.b1Chan, [&] { w.b1Chan->setItemIndex(15); }); },
         [&w](QObject* s) { w.SetChannel(s); }, [] { return Globals.Btn1.Channel == 15; }},
        {"SetChannel b2", 401, [&] { blocked(w.b2Chan, [&] { w.b2Chan->setItemIndex(1); }); },
         [&w](QObject* s) { w.SetChannel(s); }, [] { return Globals.Btn2.Channel == 1; }},
        {"setControllers x", 104, [&] { w.XControllers->setCurrentIndex(1); },
         [&w](QObject* s) { w.setControllers(s); },
         [] { return sameDef(Globals.AxisX.Def, Globals.Sliders[1]); }},
        {"setControllers y", 204, [&] { w.YControllers->setCurrentIndex(0); },
         [&w](QObject* s) { w.setControllers(s); },
         [] { return sameDef(Globals.AxisY.Def, Globals.Sliders[0]); }},
        {"setControllers b1", 304, [&] { w.b1Controllers->setCurrentIndex(1); },
         [&w](QObject* s) { w.setControllers(s); },
         [] { return sameDef(Globals.Btn1.Def, Globals.Buttons[1]); }},
        {"setControllers b2", 404, [&] { w.b2Controllers->setCurrentIndex(0); },
         [&w](QObject* s) { w.setControllers(s); },
         [] { return sameDef(Globals.Btn2.Def, Globals.Buttons[0]); }},
        {"evReverse x", 105, [&] { blocked(w.xRev, [&] { w.xRev->setChecked(true); }); },
         [&w](QObject* s) { w.evReverse(s); }, [] { return Globals.AxisX.Reverse; }},
        {"evReverse y", 205, [&] { blocked(w.yRev, [&] { w.yRev->setChecked(false); }); },
         [&w](QObject* s) { w.evReverse(s); }, [] { return !Globals.AxisY.Reverse; }},
        // Stopped: a pause handler sets Stop whatever the button shows.
        {"evPause x", 106, [] { Globals.AxisX.Stop = false; }, [&w](QObject* s) { w.evPause(s); },
         [] { return Globals.AxisX.Stop; }},
        {"evPause y", 206, [] { Globals.AxisY.Stop = false; }, [&w](QObject* s) { w.evPause(s); },
         [] { return Globals.AxisY.Stop; }},
        {"SpinChange resolution", 12,
         [&] { blocked(w.Resolution, [&] { w.Resolution->setValue(250); }); },
         [&w](QObject* s) { w.SpinChange(s); }, [] { return Globals.JoyResolution == 250; }},
        {"SpinChange period", 13, [&] { blocked(w.Period, [&] { w.Period->setValue(120); }); },
         [&w](QObject* s) { w.SpinChange(s); }, [] { return Globals.JoyPeriod == 120; }},
    };
    // None of these is the tag of a row. They lie next to real ones (11 and 14 around 12 and 13,
    // 100 and 107 around 101 to 106), name a fifth assignment (501) or negate a real tag (-104).
    const int foreignTags[] = {0, 1, 10, 11, 14, 100, 107, 110, 501, 999, -104};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Runs before the foreign tags, so the control already holds a new value: a handler that
        // ignored the Tag would store it and change the snapshot.
        row.prepare();
        for (int foreign : foreignTags) {
            // The handlers find their target through the "Tag" property of the sender, so a plain
            // QObject can take the place of the control.
            QObject other;
            other.setProperty("Tag", foreign);
            // Taken after prepare(), which itself writes Stop in the pause rows, and again for
            // each tag, so that a failure is reported for the tag that caused it.
            const StateBytes before = StateBytes::take();
            row.run(&other);
            EXPECT_TRUE(StateBytes::take() == before) << "Tag " << foreign;
        }
        QObject mine;
        mine.setProperty("Tag", row.tag);
        row.run(&mine);
        EXPECT_TRUE(row.stored());
        row.run(nullptr); // no sender at all: nothing, and no crash
    }
}

// Goes through the real controls and their signals, where the test above calls the handlers
// itself. Keyboard focus needs an active window, hence the wait.
TEST_F(JoyCntrlHandlers, UserActionsOnTheControlsReachTheAssignments) {
    TJoyCntrl& w = openWithDefinitions();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    // Dragging the thumb: every intermediate position is taken.
    w.XCenter->setSliderDown(true);
    w.XCenter->setSliderPosition(2);
    EXPECT_EQ(Globals.AxisX.Center, 2);
    w.XCenter->setSliderPosition(8);
    EXPECT_EQ(Globals.AxisX.Center, 8);
    w.XCenter->setSliderDown(false);
    // One step down from the initial 10 gives 9; the Right and Left keys below go to 10 and back.
    w.YSens->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(Globals.AxisY.Sens, 9);
    // The arrow keys go the way the bar is drawn: Right and Page Down increase.
    w.YSens->setFocus();
    QTest::keyClick(w.YSens, Qt::Key_Right);
    EXPECT_EQ(Globals.AxisY.Sens, 10);
    QTest::keyClick(w.YSens, Qt::Key_Left);
    EXPECT_EQ(Globals.AxisY.Sens, 9);

    QTest::mouseClick(w.b1Chan->button(9), Qt::LeftButton);
    EXPECT_EQ(Globals.Btn1.Channel, 9); // channel 10 carries nibble 9

    QTest::mouseClick(w.yRev, Qt::LeftButton);
    EXPECT_EQ(Globals.AxisY.Reverse, w.yRev->isChecked());

    // A pick in a list copies that definition.
    ASSERT_TRUE(isZeroDef(Globals.AxisY.Def));
    w.YControllers->setFocus();
    // Down moves the closed list from entry 0 to entry 1 as a user's pick. Entry 0 was selected
    // since Init without being copied, as the zero definition checked above shows.
    QTest::keyClick(w.YControllers, Qt::Key_Down);
    EXPECT_EQ(w.YControllers->currentIndex(), 1);
    EXPECT_TRUE(sameDef(Globals.AxisY.Def, Globals.Sliders[1]));

    // A pause button pressed while stopped: Stop stays set.
    QTest::mouseClick(w.xPause, Qt::LeftButton);
    EXPECT_TRUE(w.xPause->isChecked());
    EXPECT_TRUE(Globals.AxisX.Stop);

    // A spin arrow while stopped only stores the value.
    const int shown = w.Period->value();
    // One arrow step is 10, so a shown 40 would become 50.
    w.Period->stepUp();
    EXPECT_EQ(Globals.JoyPeriod, shown + 10);
    EXPECT_FALSE(w.Running());
}

TEST_F(JoyCntrlHandlers, F1OpensTheHelpOfTheFocusedControlOrItsEnclosingOne) {
    TJoyCntrl& w = openWithDefinitions();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    struct Row {
        QWidget* focus;
        int context; // 0: no help
    };
    // The radio buttons stand for the groups around them, which is where context 3 comes from. For
    // a 0 the handler must not be called at all, not called with 0.
    const Row rows[] = {
        {w.OutPuts, 1},
        {w.XControllers, 2},
        {w.b2Controllers, 2},
        {w.xChan->button(5), 3},
        {w.b1Chan->button(0), 3},
        {w.XCenter, 4},
        {w.YSens, 5},
        {w.yRev, 6},
        {w.Resolution, 7},
        {w.Period, 8},
        {w.Start, 9},
        {w.JoySetup, 10},
        {w.Panic, 11},
        {w.AboutButton, 0},
        {w.Help, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.focus->objectName().toStdString());
        row.focus->setFocus(Qt::TabFocusReason);
        helpContexts_.clear();
        // The key goes to the widget that really has the focus, which can differ from row.focus
        // when a control hands its focus on to a part of itself.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        if (row.context == 0) {
            EXPECT_TRUE(helpContexts_.empty());
        } else {
            // Comparing the whole vector also checks that the handler ran exactly once.
            EXPECT_EQ(helpContexts_, std::vector<int>{row.context});
        }
        helpContexts_.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1, Qt::ShiftModifier);
        EXPECT_TRUE(helpContexts_.empty());
    }
}

TEST_F(JoyCntrlHandlers, InitRunsOnceAtTheFirstShowing) {
    TJoyCntrl& w = openWithDefinitions();
    ASSERT_TRUE(w.initDone());
    const int outputs = w.OutPuts->count();
    ASSERT_GE(outputs, 1);
    EXPECT_EQ(w.OutPuts->itemText(0), QStringLiteral("None"));
    EXPECT_EQ(w.OutPuts->currentIndex(), 0);
    EXPECT_EQ(w.Start->toolTip(), QStringLiteral("Start/Stop"));
    EXPECT_EQ(QString::fromStdString(Globals.IniFileName), iniPath_);

    // From here to processEvents() the window is hidden, shown, minimised, rebuilt and covered by
    // dialogs. The list counts taken from the first showing must still hold afterwards.
    w.hide();
    w.show();
    w.showMinimized();
    w.showNormal();
    auto* about = new TAboutBox(&w);
    w.setAboutBox(about);
    // Has to be armed before the click: the modal box keeps AboutButtonClick() from returning, and
    // the timer fires inside the box's own event loop. The BoxDismisser handles only QMessageBox.
    QTimer::singleShot(0, [] { closeNextModal(); });
    w.AboutButtonClick();
    w.ShowMidiError(nullptr, 0x1234, &w); // a message box, dismissed
    w.OnTop->click();                     // rebuilds the window
    w.OnTop->click();
    QApplication::processEvents();

    EXPECT_EQ(w.OutPuts->count(), outputs);
    EXPECT_EQ(w.XControllers->count(), 2);
    EXPECT_EQ(w.b1Controllers->count(), 2);
    EXPECT_TRUE(w.isVisible());
    // With a parent the box is deleted by that parent, and deleting it here as well would upset
    // the window; without one nobody else frees it.
    if (!about->parent()) delete about;
}

TEST_F(JoyCntrlHandlers, OnTopKeepsTheSelections) {
    TJoyCntrl& w = openWithDefinitions();
    w.XControllers->setCurrentIndex(1);
    // -1 means no selection, which must come back as -1 and not as the first entry.
    w.b2Controllers->setCurrentIndex(-1);
    w.OnTop->click();
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w.XControllers->currentIndex(), 1);
    EXPECT_EQ(w.YControllers->currentIndex(), 0);
    EXPECT_EQ(w.b2Controllers->currentIndex(), -1);
    EXPECT_EQ(w.OutPuts->currentIndex(), 0);
    // Qt hides a widget when its window flags change, so the window has to be shown again after
    // the switch.
    EXPECT_TRUE(w.isVisible());
    w.OnTop->click();
    EXPECT_FALSE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w.XControllers->currentIndex(), 1);
}

TEST_F(JoyCntrlHandlers, StartWithNoneSelectedOnlyReturnsTheSwitch) {
    TJoyCntrl& w = openWithDefinitions();
    ASSERT_EQ(w.OutPuts->currentIndex(), 0);
    w.Start->setPOn(false); // where the user moved it
    // Stop is cleared so that a start or stop setting it would show in the snapshot. A copied
    // definition would show too, because the assignments still hold none.
    Globals.AxisX.Stop = false;
    const StateBytes before = StateBytes::take();
    w.cmStart();
    EXPECT_TRUE(w.Start->pOn());
    EXPECT_FALSE(w.Running());
    EXPECT_TRUE(StateBytes::take() == before); // no Stop flags, no definitions copied
}

TEST_F(JoyCntrlHandlers, PanicWhileStoppedDoesNothing) {
    TJoyCntrl& w = openWithDefinitions();
    w.Start->setPOn(false);
    const StateBytes before = StateBytes::take();
    // The counter is not reset here, so only the difference across the click says anything.
    const auto dropped = midiDiagnostics().droppedMessages;
    w.PanicClick();
    EXPECT_FALSE(w.Start->pOn());
    EXPECT_FALSE(w.Running());
    EXPECT_TRUE(StateBytes::take() == before);
    EXPECT_EQ(midiDiagnostics().droppedMessages, dropped);
}

TEST_F(JoyCntrlHandlers, JoystickMessagesWithoutAnOutputChangeNothing) {
    TJoyCntrl& w = openWithDefinitions();
    QObject x;
    x.setProperty("Tag", 104);
    // Gives AxisX a real definition. With this, the cleared Stop flags and the hold button, the
    // missing output is what is left to keep the messages from acting.
    w.setControllers(&x);
    Globals.AxisX.Stop = false;
    Globals.AxisY.Stop = false;
    Globals.Btn1.Def.Msg[0] = 255; // a hold button
    Globals.Btn1.Def.Count = 1;
    const StateBytes before = StateBytes::take();
    const bool paused = w.xPause->isChecked();

    // The low word is the x position, 1234h or 4660, and the high word the y position, FFFFh or
    // 65535. Both are far from 0, so a stored x would show in LastX, which the snapshot does not
    // cover.
    JoyMessage move(MM_JOY1MOVE, 0, 0xFFFF1234u);
    JoyMessage down(MM_JOY1BUTTONDOWN, JOY_BUTTON1CHG | JOY_BUTTON2CHG, 0);
    JoyMessage up(MM_JOY1BUTTONUP, JOY_BUTTON1CHG, 0);
    for (JoyMessage* m : {&move, &down, &up}) {
        // sendEvent delivers at once and leaves ownership here, so messages on the stack are fine
        // and Result can be read straight after.
        QApplication::sendEvent(&w, m);
        EXPECT_EQ(m->Result, 0);
    }
    EXPECT_TRUE(StateBytes::take() == before);
    EXPECT_EQ(Globals.LastX, 0);
    EXPECT_EQ(w.xPause->isChecked(), paused);
    EXPECT_TRUE(w.Test->text().isEmpty());
    EXPECT_TRUE(w.Test1->text().isEmpty());
}

TEST_F(JoyCntrlHandlers, MidiErrorsAreShownModallyWithTheirTexts) {
    TJoyCntrl& w = open();
    // Without a call name the caption falls back to a general one, and a code without a text is
    // shown in hexadecimal. The call returns once the dismisser has closed the box, so the boxes
    // are recorded in call order.
    w.ShowMidiError(nullptr, 0x1234, &w);
    w.ShowMidiError("midiOutClose", MMSYSERR_ALLOCATED, &w);
    ASSERT_EQ(boxes_->boxes.size(), 2u);
    const ShownBox& unknown = boxes_->boxes[0];
    EXPECT_EQ(unknown.caption, QStringLiteral("Midi Output Error"));
    EXPECT_EQ(unknown.text, QStringLiteral("Unknown Error 1234h"));
    EXPECT_EQ(unknown.icon, QMessageBox::Critical);
    EXPECT_TRUE(unknown.modal);
    EXPECT_EQ(unknown.buttonCount, 1);
    EXPECT_EQ(unknown.owner, &w);
    const ShownBox& known = boxes_->boxes[1];
    EXPECT_EQ(known.caption, QStringLiteral("midiOutClose"));
    EXPECT_FALSE(known.text.isEmpty());
    EXPECT_FALSE(known.text.startsWith(QStringLiteral("Unknown Error")));
}

TEST_F(JoyCntrlHandlers, AFailedOpenReturnsTheListToNone) {
    TJoyCntrl& w = open();
    // An entry past the devices listed at start: its device number does not exist.
    w.OutPuts->addItem(QStringLiteral("Gone"));
    // Entry 0 is "None", so on a machine without devices the added entry has index 1.
    w.selectOutput(w.OutPuts->count() - 1);
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_EQ(boxes_->boxes[0].caption, QStringLiteral("MidiOutPut error: "));
    EXPECT_EQ(w.OutPuts->currentIndex(), 0);
    EXPECT_EQ(w.hMidiOut(), 0u);
    // "None" opens nothing and shows nothing.
    w.selectOutput(0);
    EXPECT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_EQ(w.hMidiOut(), 0u);
}

TEST_F(JoyCntrlHandlers, AWheelOverAClosedListChangesNothing) {
    TJoyCntrl& w = openWithDefinitions();
    w.OutPuts->addItem(QStringLiteral("Gone")); // a second entry the wheel could reach
    for (QComboBox* list :
         {w.OutPuts, w.XControllers, w.YControllers, w.b1Controllers, w.b2Controllers}) {
        SCOPED_TRACE(list->objectName().toStdString());
        ASSERT_GE(list->count(), 2);
        list->setCurrentIndex(0);
        // The index alone would not tell enough: in a list of two, the three notches could go 0,
        // 1, 1, 0. A pick on the way would leave a copied definition in the snapshot or, for the
        // outputs, an open handle or an error box.
        const StateBytes before = StateBytes::take();
        for (int delta : {-120, -120, 120}) {
            const QPointF at(list->width() / 2.0, list->height() / 2.0);
            QWheelEvent wheel(at, list->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(list, &wheel);
        }
        EXPECT_EQ(list->currentIndex(), 0);
        EXPECT_TRUE(StateBytes::take() == before);
    }
    EXPECT_EQ(w.hMidiOut(), 0u);
    EXPECT_TRUE(boxes_->boxes.empty()) << "no output was opened";
}

TEST_F(JoyCntrlHandlers, AWindowGivenItsOwnRecordsLeavesTheProcessWideOnesAlone) {
    writeProfile(definitions() + QStringLiteral("[HorisontalAxis]\r\nxChannel=4\r\n"));
    // Declared before the window so that it is destroyed after it; the window works on these
    // records by reference.
    auto mine = std::make_unique<KorvaneGlobals>();
    TJoyCntrl w(*mine, iniPath_.toStdString());
    w.show();
    // The profile counts channels from 1 and the record from 0, so xChannel=4 is stored as 3.
    EXPECT_EQ(mine->AxisX.Channel, 3);
    EXPECT_EQ(mine->SliderCount, 2);
    // Still 0 from the reset in SetUp(), as the default file name below is, although this window
    // has read two sliders.
    EXPECT_EQ(Globals.SliderCount, 0);
    QTest::mouseClick(w.xRev, Qt::LeftButton);
    EXPECT_TRUE(mine->AxisX.Reverse);
    EXPECT_FALSE(Globals.AxisX.Reverse);
    EXPECT_EQ(mine->IniFileName, iniPath_.toStdString());
    EXPECT_EQ(Globals.IniFileName, "korvane.ini");
}
