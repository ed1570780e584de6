// SPDX-License-Identifier: GPL-3.0-or-later
// Deleting and renaming a definition from the definitions window, on the real profile: the file
// keeps every other byte, a definition in use is only deleted after the user said so, its inputs
// are left as a profile naming a missing definition leaves them, and a new name shows in every
// list at once.
#include "joycntrl_fixture.h"

#include "core/transpose.h"
#include "settings/extra_settings.h"
#include "ui/definitions_window.h"
#include "ui/more_inputs.h"
#include "ui/workshop.h"

#include <QAction>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <cstring>

namespace {

// Key 5 is used by the horizontal axis and the third axis, key 7 by the fourth axis, key 8 by
// nothing; the buttons' definition by both buttons.
const char* const kProfile = "; my definitions\r\n"
                             "[Controllers]\r\n"
                             "1=SLIDER Modulation B 0 T 127 176 1 L\r\n"
                             "; the bend\r\n"
                             "5=SLIDER PitchBend B 0 T 16383 224 L H\r\n"
                             "6=BUTTON Sustain B 0 T 127 176 64 L\r\n"
                             "7=SLIDER Volume B 0 T 127 176 7 L\r\n"
                             "8=SLIDER Spare B 0 T 127 176 11 L\r\n"
                             "\r\n"
                             "[HorisontalAxis]\r\n"
                             "xControllerID=1\r\n"
                             "[VerticalAxis]\r\n"
                             "yControllerID=0\r\n"
                             "[Axis3]\r\n"
                             "ControllerID=1\r\n"
                             "[Axis4]\r\n"
                             "ControllerID=2\r\n";

QStringList itemsOf(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

bool allZero(const TControllerDef& def) {
    const TControllerDef zero{};
    return std::memcmp(&def, &zero, sizeof def) == 0;
}

class DefinitionEditsTest : public JoyCntrlTest {
protected:
    QByteArray fileBytes() const {
        QFile f(iniPath_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    DefinitionsWindow& openDefinitions() {
        writeProfile(QString::fromLatin1(kProfile));
        TJoyCntrl& w = open();
        w.workshop()->showDefinitions();
        DefinitionsWindow* d = w.workshop()->definitionsWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        return *d;
    }

    // Selects the key's row and gives the list the keyboard, as a click on the row does.
    static void selectKey(DefinitionsWindow& d, const QString& key) {
        for (int i = 0; i < d.list->topLevelItemCount(); ++i)
            if (d.list->topLevelItem(i)->text(0) == key)
                d.list->setCurrentItem(d.list->topLevelItem(i));
        ASSERT_EQ(d.list->currentItem() ? d.list->currentItem()->text(0) : QString(), key);
        d.list->setFocus();
    }

    // A key pressed on the list, with its window active again after a box or a dialog.
    static void keyOnList(DefinitionsWindow& d, Qt::Key k) {
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        d.list->setFocus();
        QTest::keyClick(d.list, k);
    }

    static QStringList keys(const DefinitionsWindow& d) {
        QStringList out;
        for (int i = 0; i < d.list->topLevelItemCount(); ++i)
            out << d.list->topLevelItem(i)->text(0);
        return out;
    }
};

TEST_F(DefinitionEditsTest, DeletingADefinitionInUseAsksAndItsInputsHaveNoneAsAtLoad) {
    DefinitionsWindow& d = openDefinitions();
    TJoyCntrl& w = *window_;
    ASSERT_EQ(w.XControllers->currentText(), QStringLiteral("PitchBend"));
    ASSERT_EQ(d.deleteAction->shortcut(), QKeySequence(QKeySequence::Delete));
    ASSERT_TRUE(d.list->actions().contains(d.deleteAction)) << "in the list's context menu";
    const QByteArray before = fileBytes();

    // Asked, and the answer No: nothing changes.
    boxes_->reply = QMessageBox::No;
    selectKey(d, QStringLiteral("5"));
    keyOnList(d, Qt::Key_Delete);
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_EQ(boxes_->boxes[0].caption, QStringLiteral("Delete Definition"));
    EXPECT_EQ(boxes_->boxes[0].text,
              QStringLiteral("“PitchBend” (key 5) is in use by Horizontal Control, Axis 3. "
                             "Delete it?"));
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(w.XControllers->currentText(), QStringLiteral("PitchBend"));

    // Yes: the key's line goes, every other byte stays.
    boxes_->reply = QMessageBox::Yes;
    keyOnList(d, Qt::Key_Delete);
    ASSERT_EQ(boxes_->boxes.size(), 2u);
    QByteArray expected = before;
    expected.replace("5=SLIDER PitchBend B 0 T 16383 224 L H\r\n", "");
    EXPECT_EQ(fileBytes(), expected);
    EXPECT_EQ(keys(d), (QStringList{"1", "6", "7", "8"}));
    EXPECT_EQ(
        d.verdict->text(),
        QStringLiteral("Key 5 deleted; Horizontal Control, Axis 3 now without a definition."));

    // Its inputs have no definition; the others keep theirs by name.
    EXPECT_EQ(itemsOf(w.XControllers), (QStringList{"Modulation", "Volume", "Spare"}));
    EXPECT_EQ(w.XControllers->currentIndex(), -1);
    EXPECT_EQ(w.YControllers->currentText(), QStringLiteral("Modulation"));
    KorvaneGlobals& g = w.records();
    EXPECT_EQ(g.Extra.axis(2)->A.ControllerID, kNoDefinition);
    EXPECT_EQ(g.Extra.axis(3)->A.ControllerID, 1) << "Volume, one place up";
    // The start switch's copy gives them what an index past the table gives at load: nothing.
    w.player().selectDefinitions(w.listSelections());
    EXPECT_TRUE(allZero(g.AxisX.Def));
    EXPECT_TRUE(allZero(g.Extra.axis(2)->A.Def));
    EXPECT_EQ(std::memcmp(&g.Extra.axis(3)->A.Def, &g.Sliders[1], sizeof g.Sliders[1]), 0);

    // A definition no input uses goes without a question.
    selectKey(d, QStringLiteral("8"));
    keyOnList(d, Qt::Key_Delete);
    EXPECT_EQ(boxes_->boxes.size(), 2u);
    EXPECT_EQ(keys(d), (QStringList{"1", "6", "7"}));
    EXPECT_EQ(d.list->currentItem()->text(0), QStringLiteral("7")) << "the row above is next";
    EXPECT_EQ(d.verdict->text(), QStringLiteral("Key 8 deleted."));

    // Saved as the lists show it, and read back the same way.
    window_->close();
    EXPECT_EQ(valueOf(QStringLiteral("HorisontalAxis"), QStringLiteral("xControllerID")),
              QStringLiteral("-1"));
    EXPECT_EQ(valueOf(QStringLiteral("Axis3"), QStringLiteral("ControllerID")),
              QStringLiteral("-1"));
    EXPECT_EQ(valueOf(QStringLiteral("Axis4"), QStringLiteral("ControllerID")),
              QStringLiteral("1"));
    window_.reset();
    resetGlobals();
    TJoyCntrl& again = open();
    EXPECT_EQ(again.XControllers->currentIndex(), -1);
    EXPECT_EQ(again.XControllers->count(), 2);
}

// The buttons' definition is used by both buttons and by a hat direction: all three are named.
TEST_F(DefinitionEditsTest, TheQuestionNamesEveryInputThatUsesIt) {
    writeProfile(QString::fromLatin1(kProfile) + QStringLiteral("[Hat1Up]\r\nControllerID=0\r\n"));
    TJoyCntrl& w = open();
    w.workshop()->showDefinitions();
    DefinitionsWindow& d = *w.workshop()->definitionsWindow();
    boxes_->reply = QMessageBox::No;
    selectKey(d, QStringLiteral("6"));
    EXPECT_FALSE(d.deleteSelected());
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_EQ(boxes_->boxes[0].text,
              QStringLiteral("“Sustain” (key 6) is in use by Button 1, Button 2, Hat 1 up. "
                             "Delete it?"));
}

// A pad's ControllerID counts the button definitions, and the transposing codes name none: the
// question names the pad for its button definition only, and the deletion leaves the codes.
TEST_F(DefinitionEditsTest, APadIsNamedForItsButtonDefinitionAndTheCodesForNone) {
    writeProfile(
        QString::fromLatin1(kProfile) +
        QStringLiteral("[Axis5]\r\nPad=1\r\nControllerID=0\r\n"
                       "[Button4]\r\nControllerID=-2\r\n[Hat1Left]\r\nControllerID=-5\r\n"));
    TJoyCntrl& w = open();
    w.workshop()->showDefinitions();
    DefinitionsWindow& d = *w.workshop()->definitionsWindow();
    boxes_->reply = QMessageBox::No;
    selectKey(d, QStringLiteral("1")); // slider 0, as the pad's ControllerID
    EXPECT_FALSE(d.deleteSelected());
    selectKey(d, QStringLiteral("6")); // button 0
    EXPECT_FALSE(d.deleteSelected());
    ASSERT_EQ(boxes_->boxes.size(), 2u);
    EXPECT_EQ(boxes_->boxes[0].text,
              QStringLiteral("“Modulation” (key 1) is in use by Vertical Control. Delete it?"));
    EXPECT_EQ(boxes_->boxes[1].text,
              QStringLiteral("“Sustain” (key 6) is in use by Button 1, Button 2, Axis 5. "
                             "Delete it?"));

    boxes_->reply = QMessageBox::Yes;
    EXPECT_TRUE(d.deleteSelected());
    KorvaneGlobals& g = w.records();
    EXPECT_TRUE(g.Extra.axis(4)->Pad.Enabled);
    EXPECT_EQ(g.Extra.axis(4)->A.ControllerID, kNoDefinition);
    EXPECT_EQ(g.Extra.assignment(buttonInput(3))->ControllerID, kOctaveUp);
    EXPECT_EQ(g.Extra.assignment(hatInput(0, HatDirection::Left))->ControllerID, kSemitoneDown);
}

// Answers the next input dialog with `text`, as a user typing it and pressing OK.
void answerInputDialog(const QString& text, QString* asked, int tries = 0) {
    if (auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
        *asked = dialog->labelText();
        dialog->setTextValue(text);
        dialog->accept();
    } else if (tries < 500) {
        QTimer::singleShot(10, [=] { answerInputDialog(text, asked, tries + 1); });
    }
}

TEST_F(DefinitionEditsTest, ARenamedDefinitionIsFollowedByEveryList) {
    DefinitionsWindow& d = openDefinitions();
    TJoyCntrl& w = *window_;
    ASSERT_EQ(d.renameAction->shortcut(), QKeySequence(Qt::Key_F2));
    w.workshop()->showMoreInputs();
    MoreInputsWindow& more = *w.workshop()->moreInputsWindow();
    ASSERT_NE(more.row(axisInput(2)), nullptr);
    ASSERT_EQ(more.row(axisInput(2))->definition->currentText(), QStringLiteral("PitchBend"));
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    const QByteArray before = fileBytes();

    // A name the parser would read otherwise is refused, and nothing is written.
    selectKey(d, QStringLiteral("5"));
    QString asked;
    answerInputDialog(QStringLiteral("Pitch Bend"), &asked);
    keyOnList(d, Qt::Key_F2);
    EXPECT_EQ(asked, QStringLiteral("New name for “PitchBend” (one word, as the lists show it):"));
    EXPECT_TRUE(d.verdict->text().startsWith(QStringLiteral("“Pitch Bend” cannot be the name")))
        << d.verdict->text().toStdString();
    EXPECT_EQ(fileBytes(), before);

    answerInputDialog(QStringLiteral("Bend"), &asked);
    keyOnList(d, Qt::Key_F2);
    QByteArray expected = before;
    expected.replace("5=SLIDER PitchBend ", "5=SLIDER Bend ");
    EXPECT_EQ(fileBytes(), expected);
    for (QComboBox* list : {w.XControllers, w.YControllers})
        EXPECT_EQ(itemsOf(list), (QStringList{"Modulation", "Bend", "Volume", "Spare"}));
    EXPECT_EQ(w.XControllers->currentText(), QStringLiteral("Bend"));
    EXPECT_EQ(w.YControllers->currentText(), QStringLiteral("Modulation"));
    EXPECT_EQ(more.row(axisInput(2))->definition->currentText(), QStringLiteral("Bend"));
    EXPECT_EQ(more.row(axisInput(3))->definition->currentText(), QStringLiteral("Volume"));
    EXPECT_EQ(d.list->currentItem()->text(2), QStringLiteral("SLIDER Bend B 0 T 16383 224 L H"));
}

// Where an entry of a list is after the definitions were read again.
TEST(KeptIndex, FollowsByNameAndLeavesTheRemovedOneWithout) {
    const std::vector<std::string> before = {"A", "Vol", "B", "Vol"};
    struct Row {
        const char* what;
        std::vector<std::string> after;
        int index;
        DefinitionRename rename;
        DefinitionRemoval removal;
        int expected;
    } rows[] = {
        {"same name", {"B", "A", "Vol", "Vol"}, 0, {}, {}, 1},
        {"second of a repeated name", {"A", "Vol", "B", "Vol"}, 3, {}, {}, 3},
        {"renamed", {"A", "Gain", "B"}, 1, {DefinitionKind::Slider, "Vol", "Gain"}, {}, 1},
        {"removed", {"A", "B", "Vol"}, 1, {}, {DefinitionKind::Slider, 1}, -1},
        {"the other of a repeated name stays",
         {"A", "B", "Vol"},
         3,
         {},
         {DefinitionKind::Slider, 1},
         2},
        {"a removal of the other kind", {"A", "Vol", "B"}, 3, {}, {DefinitionKind::Button, 1}, 1},
        {"gone", {"A", "B"}, 1, {}, {}, -1},
        {"outside", {"A"}, 4, {}, {}, -1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(keptIndex(before, r.index, r.after, DefinitionKind::Slider, r.rename, r.removal),
                  r.expected)
            << r.what;
}

} // namespace
