// SPDX-License-Identifier: GPL-3.0-or-later
// Deleting and renaming a definition from the definitions window's list. Both go through the
// profile and reload the definitions, so every list and every further input follows: a renamed
// definition by its new name, a deleted one leaves its inputs without a definition, as a
// profile that names one that is not there does.
#include "definitions_window.h"

#include "core/definition_parser.h"
#include "devices/joystick/joystick_inputs.h"
#include "joycntrl.h"
#include "settings/profile.h"
#include "workshop.h"

#include <QComboBox>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QTreeWidget>

#include <algorithm>

namespace {

// The main window's group of a design input ("Horizontal Control"), else the input's own name.
QString inputName(TJoyCntrl& w, JoyInput input) {
    QComboBox* lists[] = {w.XControllers, w.YControllers, w.b1Controllers, w.b2Controllers};
    for (size_t i = 0; i < kDesignInputs.size(); ++i)
        if (designJoyInput(kDesignInputs[i]) == input)
            if (auto* group = qobject_cast<QGroupBox*>(lists[i]->parentWidget()))
                return group->title();
    return QString::fromStdString(genericInputName(input));
}

} // namespace

DefinitionRemoval DefinitionsWindow::tableEntryOfKey(int number) const {
    DefinitionRemoval entry;
    entry.index = definitionIndexOfKey(workshop_.window().player().names(), number, entry.kind);
    return entry;
}

void DefinitionsWindow::enableEdits() {
    const QTreeWidgetItem* item = list->currentItem();
    deleteAction->setEnabled(item != nullptr);
    renameAction->setEnabled(
        item && item->data(KeyColumn, Qt::UserRole).toInt() > 0 &&
        parseDefinitionLine(item->text(LineColumn).toUtf8().constData()).kind !=
            DefinitionKind::None);
}

bool DefinitionsWindow::deleteSelected() {
    QTreeWidgetItem* item = list->currentItem();
    if (!item) return false;
    const QString keyText = item->text(KeyColumn);
    const int row = list->indexOfTopLevelItem(item);
    TJoyCntrl& w = workshop_.window();
    const DefinitionRemoval removal = tableEntryOfKey(item->data(KeyColumn, Qt::UserRole).toInt());
    QStringList who; // the inputs that used it
    if (removal.kind != DefinitionKind::None) {
        const std::vector<JoyInput> users =
            w.player().inputsUsing(removal.kind, removal.index, w.listSelections());
        if (!users.empty()) {
            const DefinitionNames& names = w.player().names();
            const std::string& name =
                (removal.kind == DefinitionKind::Slider ? names.sliders
                                                        : names.buttons)[size_t(removal.index)];
            for (const JoyInput& input : users)
                who << inputName(w, input);
            const auto answer = QMessageBox::question(
                this, QStringLiteral("Delete Definition"),
                QStringLiteral("“%1” (key %2) is in use by %3. Delete it?")
                    .arg(QString::fromStdString(name), keyText, who.join(QStringLiteral(", "))),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            if (answer != QMessageBox::Yes) return false;
        }
    }
    const SaveResult removed =
        Profile(w.records().IniFileName).removeKey("Controllers", keyText.toStdString());
    if (!removed.ok) {
        showError(
            QStringLiteral("Not deleted from %1: %2")
                .arg(QString::fromStdString(removed.path), QString::fromStdString(removed.reason)));
        return false;
    }
    workshop_.reloadDefinitions({}, removal); // refills this list too
    // The row that took its place, or the one above when it was the last.
    const int count = list->topLevelItemCount();
    list->setCurrentItem(count > 0 ? list->topLevelItem(std::min(row, count - 1)) : nullptr);
    if (count == 0) line->clear();
    verdict->setText(who.isEmpty() ? QStringLiteral("Key %1 deleted.").arg(keyText)
                                   : QStringLiteral("Key %1 deleted; %2 now without a definition.")
                                         .arg(keyText, who.join(QStringLiteral(", "))));
    verdict->setStyleSheet(QString());
    return true;
}

bool DefinitionsWindow::renameSelected() {
    const QTreeWidgetItem* item = list->currentItem();
    if (!item || !renameAction->isEnabled()) return false;
    const QString text = item->text(LineColumn);
    const ParsedDefinition parsed = parseDefinitionLine(text.toUtf8().constData());
    const QString old = QString::fromStdString(parsed.name);
    bool ok = false;
    const QString name = QInputDialog::getText(
        this, QStringLiteral("Rename Definition"),
        QStringLiteral("New name for “%1” (one word, as the lists show it):").arg(old),
        QLineEdit::Normal, old, &ok);
    if (!ok || name == old) return false;
    const std::optional<std::string> renamed =
        withDefinitionName(text.toStdString(), name.toStdString());
    if (!renamed) {
        showError(QStringLiteral("“%1” cannot be the name: a name is one word, without blanks "
                                 "or any of ! \" # $ % & ' ( ) * , / : ; < = > ?, and the line "
                                 "stays within the 79 characters Korvane reads.")
                      .arg(name));
        return false;
    }
    key->setValue(item->data(KeyColumn, Qt::UserRole).toInt());
    line->setText(QString::fromStdString(*renamed));
    return save(); // the lists follow the new name
}
