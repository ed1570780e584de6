// SPDX-License-Identifier: GPL-3.0-or-later
// The definitions window: every key of [Controllers] with its verdict, an editor line with a
// live verdict that saves into the profile, and the mapping plot of an axis (of the line being
// typed while it is a slider). A definition of the list is deleted (Delete) or renamed (F2) from
// its context menu.
#pragma once

#include "core/definition_check.h"
#include "player/player.h"

#include <QWidget>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class AssignByTouch;
class MappingPlot;
class Workshop;

class DefinitionsWindow : public QWidget {
    Q_OBJECT
public:
    explicit DefinitionsWindow(Workshop& workshop);

    // The list's columns; the key column's UserRole holds the key's number (0 for a key that
    // Korvane does not read).
    enum Column { KeyColumn, VerdictColumn, LineColumn, MeaningColumn };

    // Reads the profile's [Controllers] again into the list.
    void refresh();
    // Selects the line of key `number` and takes it into the editor.
    void showKey(int number);
    // Saves the editor line under the editor's key; false (and nothing written) when the line
    // has an error or the profile could not be written. The verdict label says why.
    bool save();
    // Takes the selected key out of [Controllers], asking first when an input uses its
    // definition; those inputs are left without one. False when nothing was deleted.
    bool deleteSelected();
    // Asks for a new name for the selected definition and saves its line under it; every list
    // follows. False when nothing was saved.
    bool renameSelected();

    QTreeWidget* list;
    QSpinBox* key;
    QLineEdit* line;
    QLabel* verdict;
    QPushButton* saveButton;
    QPushButton* newButton;
    QAction* deleteAction; // "Delete" (Delete) in the list's context menu
    QAction* renameAction; // "Rename…" (F2)
    AssignByTouch* assignButton;
    QComboBox* plotAxis;
    QLabel* plotSubject; // whose mapping the plot draws
    MappingPlot* plot;

private:
    void showVerdict();
    // After Enter refused the line: its errors in a tooltip at the text cursor.
    void tellAtCaret();
    // The typed line on the plot while it is a slider without errors, else the selected
    // definition.
    void showOnPlot(const DefinitionCheck* check);
    void takeSelected();
    void newDefinition();
    QString valueOfKey(int number) const;
    void showError(const QString& text);
    // The table entry read from key `number`; kind None for a key that gives no definition.
    DefinitionRemoval tableEntryOfKey(int number) const;
    void enableEdits();

    Workshop& workshop_;
};
