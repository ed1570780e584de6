// SPDX-License-Identifier: GPL-3.0-or-later
// A row of More inputs for giving an input its settings while no joystick is there to list it:
// the kind (axis, button, hat direction), its number as the window counts (from 1) and, for a
// hat, the direction. Only numbers the profile can keep a section for are offered.
#pragma once

#include "core/joy_input.h"

#include <QWidget>

class QComboBox;
class QPushButton;
class QSpinBox;

class AddInputBar : public QWidget {
    Q_OBJECT
public:
    explicit AddInputBar(QWidget* parent);

    QComboBox* kind;
    QSpinBox* number;
    QComboBox* direction; // hats only
    QPushButton* add;

    // The input the controls name now.
    JoyInput input() const;

signals:
    void added(JoyInput input);

private:
    void kindChanged();
};
