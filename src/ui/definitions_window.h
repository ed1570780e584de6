// SPDX-License-Identifier: GPL-3.0-or-later
// The definitions window: every key of [Controllers] with its verdict, an editor line with a
// live verdict that saves into the profile, and the mapping plot of an axis (of the line being
// typed while it is a slider).
#pragma once

#include "core/definition_check.h"

#include <QWidget>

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

    // Reads the profile's [Controllers] again into the list.
    void refresh();
    // Saves the editor line under the editor's key; false (and nothing written) when the line
    // has an error or the profile could not be written. The verdict label says why.
    bool save();

    QTreeWidget* list;
    QSpinBox* key;
    QLineEdit* line;
    QLabel* verdict;
    QPushButton* saveButton;
    QPushButton* newButton;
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

    Workshop& workshop_;
};
