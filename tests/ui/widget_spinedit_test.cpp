// SPDX-License-Identifier: GPL-3.0-or-later
// The spin edit: only its arrows change it; typing, deleting, cutting and pasting are refused.
#include "ui/widgets/spinedit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QStyleOptionSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drives a shown TSpinEdit with keys, mouse and direct calls, and checks that its value changes by
// steps of ten and its text by no other input. SetUp() puts it at 600, so steps in both directions
// have room, and finds the inner line edit that shows the text. Tests compare that text as well as
// the value, since an edit could change the text before the value follows.
class SpinEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        spin.setValue(600);
        spin.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&spin));
        spin.setFocus();
        edit = spin.findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
    }
    // Asks the style where it draws an arrow, so that clicks land on it under any style. The
    // option repeats the spin box's own button symbols and frame, because both affect the layout.
    QPoint arrow(QStyle::SubControl which) {
        QStyleOptionSpinBox o;
        o.initFrom(&spin);
        o.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
        o.buttonSymbols = spin.buttonSymbols();
        o.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        o.frame = spin.hasFrame();
        return spin.style()->subControlRect(QStyle::CC_SpinBox, &o, which, &spin).center();
    }
    TSpinEdit spin;
    QLineEdit* edit = nullptr;
};

TEST_F(SpinEditTest, RangeAndStep) {
    EXPECT_EQ(spin.minimum(), 10);
    EXPECT_EQ(spin.maximum(), 1000);
    EXPECT_EQ(spin.singleStep(), 10);
    EXPECT_FALSE(spin.wrapping());
}

TEST_F(SpinEditTest, RefusesEveryEdit) {
    // Created after SetUp() has set 600, so that change is not counted.
    QSignalSpy changed(&spin, &QSpinBox::valueChanged);
    // A number within the range, so a paste that got through would show.
    QApplication::clipboard()->setText(QStringLiteral("70"));
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    };
    const Key keys[] = {
        {Qt::Key_1, {}},
        {Qt::Key_A, {}},
        {Qt::Key_Minus, {}},
        {Qt::Key_Backspace, {}},
        {Qt::Key_Delete, {}},
        {Qt::Key_X, Qt::ControlModifier},
        {Qt::Key_V, Qt::ControlModifier},
        {Qt::Key_Insert, Qt::ShiftModifier},
        {Qt::Key_Delete, Qt::ShiftModifier},
        {Qt::Key_Z, Qt::ControlModifier},
        {Qt::Key_PageUp, {}},
        {Qt::Key_Space, {}},
    };
    // With the whole text selected, any key let through would replace or remove it. PageUp would
    // give 700 in a plain QSpinBox, which moves ten steps on that key.
    for (const Key& k : keys) {
        edit->selectAll();
        QTest::keyClick(&spin, k.key, k.mods);
        EXPECT_EQ(spin.text(), QStringLiteral("600")) << k.key;
    }
    QTest::keyClicks(&spin, QStringLiteral("250"));
    EXPECT_EQ(spin.value(), 600);
    EXPECT_EQ(changed.count(), 0);
    // Cut and paste as a program would ask for them.
    edit->selectAll();
    // These go straight to the line edit, past the spin box's key handling.
    edit->cut();
    edit->paste();
    EXPECT_EQ(spin.text(), QStringLiteral("600"));
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(SpinEditTest, ContextMenuOffersNoCutOrPaste) {
    QContextMenuEvent e(QContextMenuEvent::Mouse, edit->rect().center(),
                        edit->mapToGlobal(edit->rect().center()));
    QApplication::sendEvent(&spin, &e);
    QMenu* menu = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) menu = m;
    ASSERT_NE(menu, nullptr);
    for (QAction* a : menu->actions()) {
        // Without the mnemonic marks "Cu&t" reads "Cut"; startsWith() is used because a shortcut
        // may follow the name. An entry may be missing or disabled, but not enabled.
        const QString t = a->text().remove(QLatin1Char('&'));
        EXPECT_FALSE(t.startsWith(QStringLiteral("Cut")) && a->isEnabled()) << t.toStdString();
        EXPECT_FALSE(t.startsWith(QStringLiteral("Paste")) && a->isEnabled()) << t.toStdString();
        EXPECT_FALSE(t.startsWith(QStringLiteral("Delete")) && a->isEnabled()) << t.toStdString();
    }
    // An open popup would go on taking the input meant for later tests.
    menu->close();
}

// A step that would pass a limit stops on it, as 995 + 10 gives 1000 and 15 - 10 gives 10.
TEST_F(SpinEditTest, ArrowKeysStepByTenClamped) {
    const struct {
        int from;
        Qt::Key key;
        int to;
    } cases[] = {
        {600, Qt::Key_Up, 610},  {600, Qt::Key_Down, 590}, {1000, Qt::Key_Up, 1000},
        {995, Qt::Key_Up, 1000}, {10, Qt::Key_Down, 10},   {15, Qt::Key_Down, 10},
        {20, Qt::Key_Down, 10},
    };
    for (const auto& c : cases) {
        spin.setValue(c.from);
        QTest::keyClick(&spin, c.key);
        EXPECT_EQ(spin.value(), c.to) << c.from << " " << c.key;
    }
}

TEST_F(SpinEditTest, ArrowButtonsStepAndRepeatWhenHeld) {
    QSignalSpy changed(&spin, &QSpinBox::valueChanged);
    QTest::mouseClick(&spin, Qt::LeftButton, {}, arrow(QStyle::SC_SpinBoxUp));
    EXPECT_EQ(spin.value(), 610);
    QTest::mouseClick(&spin, Qt::LeftButton, {}, arrow(QStyle::SC_SpinBoxDown));
    EXPECT_EQ(spin.value(), 600);
    EXPECT_EQ(changed.count(), 2);

    // Held down, the arrow goes on stepping by itself until released.
    QTest::mousePress(&spin, Qt::LeftButton, {}, arrow(QStyle::SC_SpinBoxUp));
    // 640 needs four steps: one from the press and three from the repeat timer. More may follow
    // before the release, so the checks below accept any multiple of ten up to the maximum.
    EXPECT_TRUE(QTest::qWaitFor([&] { return spin.value() >= 640; }, 10000));
    QTest::mouseRelease(&spin, Qt::LeftButton, {}, arrow(QStyle::SC_SpinBoxUp));
    EXPECT_EQ(spin.value() % 10, 0);
    EXPECT_LE(spin.value(), 1000);
}

TEST_F(SpinEditTest, RepeatDelaysComeFromItsStyle) {
    const QStyle* s = spin.style();
    // In milliseconds; the widget is passed along because a style may answer differently for each
    // one.
    EXPECT_EQ(s->styleHint(QStyle::SH_SpinBox_ClickAutoRepeatThreshold, nullptr, &spin), 400);
    EXPECT_EQ(s->styleHint(QStyle::SH_SpinBox_ClickAutoRepeatRate, nullptr, &spin), 100);
    EXPECT_EQ(s->styleHint(QStyle::SH_SpinBox_KeyPressAutoRepeatRate, nullptr, &spin), 100);
}

TEST_F(SpinEditTest, MaxLengthLimitsTheText) {
    // Four characters are just enough for the largest value, 1000.
    spin.setMaxLength(4);
    EXPECT_EQ(edit->maxLength(), 4);
    spin.setValue(1000);
    EXPECT_EQ(spin.text(), QStringLiteral("1000"));
}

TEST_F(SpinEditTest, UnusedKeysGoOnToTheWindow) {
    // F1 must reach the window's help; the spin edit does not swallow it.
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    f1.setAccepted(true);
    QApplication::sendEvent(&spin, &f1);
    // Qt offers an ignored key to the parent widget. This spin edit has no parent, so the flag
    // itself is checked.
    EXPECT_FALSE(f1.isAccepted());
}

} // namespace
