// SPDX-License-Identifier: GPL-3.0-or-later
// The window as designed: every control's kind, place, Tag, hint, help context and range,
// the tab order and the first focus.
#include "joycntrl_fixture.h"

#include "ui/widgets/biswitch.h"
#include "ui/widgets/radiogroup.h"
#include "ui/widgets/spinedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace {

// Each row states what one control of the window must look like, and the first test walks the
// rows, finds the control by name in an opened window and compares it field by field. The other
// tests open the same window and check what the table has no column for: the frame, texts, ranges,
// starting values and first focus, then the order in which Tab visits the controls.
struct ControlRow {
    const char* name;
    // Compared with inherits(), so a class derived from the named one passes too.
    const char* kind;
    const char* parent;
    QRect geometry; // width/height 0: not fixed (labels that grow)
    int tag;
    const char* hint;
    int help;
};

// Positions are relative to the parent, so a control in a group moves with it: yRev at x 69 inside
// VControl at x 192 stands at 261 in the window.
const ControlRow kControls[] = {
    {"HControl", "QGroupBox", "JoyCntrl", {0, 0, 185, 177}, 100, "", 0},
    {"xRev", "QCheckBox", "HControl", {45, 20, 44, 17}, 105, "Reverse", 6},
    {"xPause", "QToolButton", "HControl", {154, 17, 22, 22}, 106, "Pause", 0},
    {"XControllers", "QComboBox", "HControl", {8, 48, 169, 24}, 104, "Controllers", 2},
    {"xChan", "TRadioGroup", "HControl", {8, 72, 169, 80}, 101, "Channels", 3},
    {"XCenter", "QScrollBar", "HControl", {8, 154, 81, 14}, 102, "Center", 4},
    {"XSens", "QScrollBar", "HControl", {96, 154, 81, 14}, 103, "Range", 5},
    {"VControl", "QGroupBox", "JoyCntrl", {192, 0, 185, 177}, 100, "", 0},
    {"yRev", "QCheckBox", "VControl", {69, 20, 44, 17}, 205, "Reverse", 6},
    {"yPause", "QToolButton", "VControl", {154, 17, 22, 22}, 206, "Pause", 0},
    {"YControllers", "QComboBox", "VControl", {8, 48, 169, 24}, 204, "Controllers", 2},
    {"YChan", "TRadioGroup", "VControl", {8, 72, 169, 80}, 201, "Channels", 3},
    {"YCenter", "QScrollBar", "VControl", {8, 154, 81, 14}, 202, "Center", 4},
    {"YSens", "QScrollBar", "VControl", {96, 154, 81, 14}, 203, "Range", 5},
    {"Button1", "QGroupBox", "JoyCntrl", {0, 176, 185, 145}, 100, "", 0},
    {"b1Controllers", "QComboBox", "Button1", {8, 24, 169, 24}, 304, "Controllers", 2},
    {"b1Chan", "TRadioGroup", "Button1", {8, 56, 169, 80}, 301, "Channels", 3},
    {"GroupBox1", "QGroupBox", "JoyCntrl", {192, 176, 185, 145}, 100, "", 0},
    {"b2Controllers", "QComboBox", "GroupBox1", {8, 24, 169, 24}, 404, "Controllers", 2},
    {"b2Chan", "TRadioGroup", "GroupBox1", {8, 56, 169, 80}, 401, "Channels", 3},
    {"OutPuts", "QComboBox", "JoyCntrl", {0, 328, 257, 27}, 11, "Output devices", 1},
    {"Resolution", "TSpinEdit", "JoyCntrl", {264, 328, 57, 26}, 12, "Resolution", 7},
    {"Period", "TSpinEdit", "JoyCntrl", {328, 328, 50, 26}, 13, "Period", 8},
    {"Label1", "QLabel", "JoyCntrl", {392, 0, 30, 16}, 0, "", 0},
    {"Start", "TBiSwitch", "JoyCntrl", {392, 16, 30, 48}, 10, "Start/Stop", 9},
    {"Label2", "QLabel", "JoyCntrl", {392, 64, 29, 16}, 0, "", 0},
    {"Help", "QPushButton", "JoyCntrl", {384, 88, 41, 41}, 0, "About", 0},
    {"JoySetup", "QPushButton", "JoyCntrl", {384, 136, 41, 41}, 0, "Joistick Setup", 10},
    {"OnTop", "QToolButton", "JoyCntrl", {384, 184, 41, 41}, 0, "On Top", 0},
    {"Panic", "QPushButton", "JoyCntrl", {384, 232, 41, 41}, 0, "Panic", 11},
    {"AboutButton", "QPushButton", "JoyCntrl", {384, 280, 41, 41}, 0, "About", 0},
    {"Test", "QLabel", "JoyCntrl", {384, 320, 0, 0}, 0, "", 0},
    {"Test1", "QLabel", "JoyCntrl", {384, 336, 0, 0}, 0, "", 0},
};

} // namespace

TEST_F(JoyCntrlTest, EveryControlIsWhereTheDesignPutsIt) {
    TJoyCntrl& w = open();
    for (const ControlRow& row : kControls) {
        SCOPED_TRACE(row.name);
        // The search goes through all descendants, so it finds a control in the wrong group as
        // well; the parent is therefore compared separately below.
        auto* c = w.findChild<QWidget*>(QString::fromLatin1(row.name));
        // A missing control ends the whole test, not just this row, because the lines below
        // dereference the pointer.
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->inherits(row.kind)) << c->metaObject()->className();
        ASSERT_NE(c->parentWidget(), nullptr);
        EXPECT_EQ(c->parentWidget()->objectName(), QString::fromLatin1(row.parent));
        EXPECT_EQ(c->pos(), row.geometry.topLeft());
        // The position has been checked by now; a zero width skips only the size, as for Test and
        // Test1.
        if (row.geometry.width() != 0) {
            EXPECT_EQ(c->size(), row.geometry.size());
        }
        EXPECT_EQ(tagOf(c), row.tag);
        EXPECT_EQ(c->toolTip(), QString::fromLatin1(row.hint));
        EXPECT_EQ(helpContextOf(c), row.help);
    }
}

TEST_F(JoyCntrlTest, WindowFrameCaptionAndFirstFocus) {
    TJoyCntrl& w = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Korvane"));
    EXPECT_EQ(w.size(), QSize(438, 360));
    EXPECT_EQ(w.minimumSize(), w.maximumSize()); // a fixed border: not resizable
    // geometry() leaves out the window frame, so this is the corner of the client area.
    EXPECT_EQ(w.geometry().topLeft(), QPoint(242, 288));
    const Qt::WindowFlags f = w.windowFlags();
    EXPECT_TRUE(f & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(f & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
    // The first focus is set apart from the tab order, which the last test starts at Start with
    // OutPuts second.
    EXPECT_EQ(QApplication::focusWidget(), w.OutPuts);
}

TEST_F(JoyCntrlTest, TextsRangesAndInitialValues) {
    TJoyCntrl& w = open();
    EXPECT_EQ(w.HControl->title(), QStringLiteral("Horizontal Control"));
    EXPECT_EQ(w.VControl->title(), QStringLiteral("Vertical Control"));
    EXPECT_EQ(w.Button1->title(), QStringLiteral("Button 1"));
    EXPECT_EQ(w.GroupBox1->title(), QStringLiteral("Button 2"));
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Start"));
    EXPECT_EQ(w.Label2->text(), QStringLiteral("Stop"));
    EXPECT_EQ(w.xRev->text(), QStringLiteral("Rev"));
    EXPECT_EQ(w.yRev->text(), QStringLiteral("Rev"));
    EXPECT_TRUE(w.Test->text().isEmpty());
    EXPECT_TRUE(w.Test1->text().isEmpty());
    for (QWidget* bold : {static_cast<QWidget*>(w.HControl), static_cast<QWidget*>(w.Label1),
                          static_cast<QWidget*>(w.Label2)})
        EXPECT_TRUE(bold->font().bold()) << bold->objectName().toStdString();
    // XControllers and xChan sit inside the bold HControl, and Qt widgets take over their parent's
    // font unless told otherwise, so this catches bold leaking from the group into its contents.
    for (QWidget* plain : {static_cast<QWidget*>(w.XControllers), static_cast<QWidget*>(w.xChan),
                           static_cast<QWidget*>(w.OutPuts)})
        EXPECT_FALSE(plain->font().bold()) << plain->objectName().toStdString();

    // Button index i carries the text i + 1: index 0 reads "1" and index 15 reads "16".
    for (TRadioGroup* g : {w.xChan, w.YChan, w.b1Chan, w.b2Chan}) {
        EXPECT_TRUE(g->title().isEmpty());
        // The count must hold before the loop, which dereferences button(0) to button(15).
        ASSERT_EQ(g->count(), 16);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(g->button(i)->text(), QString::number(i + 1));
    }
    for (QScrollBar* s : {w.XCenter, w.XSens, w.YCenter, w.YSens}) {
        EXPECT_EQ(s->minimum(), 0);
        EXPECT_EQ(s->maximum(), 10);
    }
    // These limits bound what is shown, not what is stored: the settings test loads a Period of 5,
    // sees 10 in the control and still finds 5 in the globals.
    for (TSpinEdit* s : {w.Resolution, w.Period}) {
        EXPECT_EQ(s->minimum(), 10);
        EXPECT_EQ(s->maximum(), 1000);
        EXPECT_EQ(s->singleStep(), 10);
    }
    // NoFocus keeps these three out of the Tab walk, which is why the expected tab order does not
    // name them.
    for (QToolButton* b : {w.xPause, w.yPause, w.OnTop}) {
        EXPECT_TRUE(b->isCheckable());
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
    }
    // The switch starts in its on position although nothing runs yet, so pOn() must not be read as
    // Running().
    EXPECT_TRUE(w.Start->pOn());
    EXPECT_FALSE(w.Running());
    EXPECT_EQ(w.hMidiOut(), 0u);
}

TEST_F(JoyCntrlTest, TabOrderFollowsTheDesign) {
    TJoyCntrl& w = open();
    // QApplication::focusWidget() is null unless a window of the application is active, and the
    // walk below reads it at every step.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    const QStringList expected{
        "Start",        "OutPuts",       "xChan",   "XCenter",       "XSens",      "xRev",
        "XControllers", "YChan",         "YCenter", "YSens",         "yRev",       "YControllers",
        "b1Chan",       "b1Controllers", "b2Chan",  "b2Controllers", "Resolution", "Period",
        "AboutButton",  "JoySetup",      "Help",    "Panic"};
    // The control each focus stop belongs to: radio buttons count as their group.
    auto controlOf = [&w](QWidget* f) -> QString {
        // The group is looked for first, all the way up, so that a radio button with an object
        // name of its own still counts as its group.
        for (QWidget* p = f; p && p != &w; p = p->parentWidget())
            if (qobject_cast<TRadioGroup*>(p)) return p->objectName();
        // Outside a group, the nearest named widget counts, starting with the focused one itself,
        // so an unnamed inner part is reported as the control around it.
        for (QWidget* p = f; p && p != &w; p = p->parentWidget())
            if (!p->objectName().isEmpty()) return p->objectName();
        // Reached when nothing has the focus, when the window itself has it, or when no name is
        // found on the way up.
        return {};
    };
    w.Start->setFocus(Qt::TabFocusReason);
    QStringList seen;
    // The walk ends after 23 entries, the 22 expected and one more for the return to the start;
    // the limit of 200 presses ends it when the focus gets stuck.
    for (int i = 0; i < 200 && seen.size() < expected.size() + 1; ++i) {
        const QString name = controlOf(QApplication::focusWidget());
        // Only repeats in a row are dropped, so several stops within one group give one entry,
        // while coming back to an earlier control is recorded again and shows up as a wrong order.
        if (seen.isEmpty() || seen.last() != name) seen << name;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // Around once: back at Start.
    EXPECT_EQ(seen.mid(0, expected.size()), expected);
    // value() gives an empty string past the end of the list, so a walk that stopped short fails
    // here instead of reading out of bounds.
    EXPECT_EQ(seen.value(expected.size()), QStringLiteral("Start"));
}
