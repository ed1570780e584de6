// SPDX-License-Identifier: GPL-3.0-or-later
// "More inputs…": the joystick's axes, buttons and hat directions beyond the main window's four,
// one row each with its live value, definition and channel, and for axes reverse, centre, range,
// pause and dead zone (the main window's two axes have their dead zones in a row above). A change
// goes into the input's record at once, so it plays from the next event.
#pragma once

#include "core/extra_inputs.h"
#include "devices/joystick/joystick_inputs.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <span>
#include <vector>

class AddInputBar;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QProgressBar;
class QScrollBar;
class QSpinBox;
class QTimer;
class QToolButton;
class DesignDeadZones;
class LearnButton;
class Workshop;

class MoreInputsWindow : public QWidget {
    Q_OBJECT
public:
    explicit MoreInputsWindow(Workshop& workshop);

    struct Row {
        JoyInput input;
        QLabel* name = nullptr;
        QLabel* value = nullptr;          // the value sent, or On/Off
        QProgressBar* position = nullptr; // axes: where the stick is
        QComboBox* definition = nullptr;  // "(none)", then the definitions
        QSpinBox* channel = nullptr;      // 1 to 16
        QCheckBox* reverse = nullptr;     // axes only, as are the three below
        QScrollBar* centre = nullptr;
        QScrollBar* range = nullptr;
        QToolButton* pause = nullptr;
        // Axes: played as a velocity pad, its strike and release points and its curve.
        QCheckBox* pad = nullptr;
        QSpinBox* padOn = nullptr;
        QSpinBox* padOff = nullptr;
        QComboBox* padCurve = nullptr;
        QToolButton* padPlot = nullptr; // shows the pad's velocity curve
        QSpinBox* deadZone = nullptr;   // axes only
        // What the next refresh shows.
        std::optional<int> pendingPosition;
        std::optional<int> pendingValue; // an axis's value, or 1/0 for On/Off
    };

    // What the window says above the rows: the joystick's name, or that there is none.
    QString headline() const;
    const std::vector<Row>& rows() const { return rows_; }
    // The row of an input, or null.
    Row* row(JoyInput input);

    // From the main window's handlers, for every further-input message while this is open.
    void axesMoved(std::span<const AxisPosition> moved,
                   std::span<const std::optional<int16_t>> shown);
    void inputChanged(JoyInput input, bool down);

    // Asks the joystick layer for the joystick in use and builds the rows again when it is
    // another one (also done on showing and every second while shown).
    void refreshInputs();
    // Shows at once what the rows were given (otherwise done at screen rate).
    void flushValues();
    // While no joystick is there: a row for the input (a record now; its section on save once
    // it is not as a new one), kept with the others listed until a joystick comes.
    void addInput(JoyInput input);
    AddInputBar* addBar() const { return add_; }
    // "Transposition: …" above the rows.
    QString transpositionText() const;
    void showTransposition(int semitones);
    // Every row's definition list shows its record's definition again.
    void fillDefinitions();

    // "Learn": the next further input touched selects its row, its definition list taking the
    // keyboard, so a definition can be picked for it at once.
    LearnButton* learn = nullptr;
    // The row learned last, while it is shown.
    std::optional<JoyInput> selectedInput() const { return selected_; }

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void build(const JoystickInputs& inputs);
    // What is listed while no joystick is there: every input the profile or the user set, and
    // every one added, in the joystick's order; an input once listed stays.
    std::vector<JoystickInputInfo> inputsWithoutPad();
    // The cells every row has: name, value (`value` at first, at least `valueWidth` wide),
    // definition and channel.
    Row newRow(QWidget* box, const JoystickInputInfo& info, const QString& value, int valueWidth);
    void addAxisRow(QGridLayout* grid, int line, const JoystickInputInfo& info);
    void addButtonRow(QGridLayout* grid, int line, int column, const JoystickInputInfo& info);
    // The pad cells of an axis row, from `column` on (more_inputs_pad.cpp).
    static QStringList padHeads();
    void addPadCells(QGridLayout* grid, int line, int column, Row& r);
    void connectPad(size_t index);
    // The pad cells enabled for a pad, the dead zone for an axis that is not one.
    static void showPadCells(Row& r, bool pad);
    void showPadCurve(JoyInput input);
    void fillDefinition(Row& row);
    void connectRow(size_t index);
    void markPending();
    void selectRow(JoyInput input);
    TAssignment* record(JoyInput input);
    std::vector<int>& rowIndex(JoyInputKind kind); // axisRow_, buttonRow_ or hatRow_

    Workshop& workshop_;
    QLabel* headline_ = nullptr;
    QCheckBox* fine_ = nullptr;
    QLabel* transposition_ = nullptr;
    QWidget* padCurveWindow_ = nullptr;
    DesignDeadZones* designZones_ = nullptr;
    QWidget* body_ = nullptr;
    std::vector<Row> rows_;
    // Row index by the joystick's numbers, -1 for none.
    std::vector<int> axisRow_, buttonRow_, hatRow_;
    JoystickInputs shownInputs_;
    AddInputBar* add_ = nullptr;
    std::vector<JoyInput> listed_; // without a joystick
    bool built_ = false;
    std::optional<JoyInput> selected_;
    QTimer* refresh_ = nullptr; // the live values, at screen rate
    QTimer* watch_ = nullptr;   // another joystick plugged in
};
