// SPDX-License-Identifier: GPL-3.0-or-later
#include "add_input_bar.h"

#include "settings/extra_settings.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

// Offers a row of controls from which a JoyInput is put together. A change of kind runs
// kindChanged(), which sets the number's range and shows or hides the direction; pressing Add
// emits added() with what input() reads at that moment. The kind is kept as item data, so both
// methods get the enum value whatever the entry's position or text.
AddInputBar::AddInputBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("addInput"));
    kind = new QComboBox(this);
    kind->setObjectName(QStringLiteral("addInputKind"));
    kind->addItem(QStringLiteral("Axis"), int(JoyInputKind::Axis));
    kind->addItem(QStringLiteral("Button"), int(JoyInputKind::Button));
    kind->addItem(QStringLiteral("Hat"), int(JoyInputKind::Hat));
    number = new QSpinBox(this);
    number->setObjectName(QStringLiteral("addInputNumber"));
    direction = new QComboBox(this);
    direction->setObjectName(QStringLiteral("addInputDirection"));
    // input() casts the list index to HatDirection, so these entries must stand in the order of
    // the enum's values.
    direction->addItems({QStringLiteral("up"), QStringLiteral("right"), QStringLiteral("down"),
                         QStringLiteral("left")});
    add = new QPushButton(QStringLiteral("Add"), this);
    add->setObjectName(QStringLiteral("addInputButton"));
    add->setToolTip(QStringLiteral("A row for this input, to set it up before the joystick is "
                                   "there; its section is saved once it is set to something"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("Add an input:"), this));
    row->addWidget(kind);
    row->addWidget(number);
    row->addWidget(direction);
    row->addWidget(add);
    row->addStretch(1);

    connect(kind, &QComboBox::currentIndexChanged, this, &AddInputBar::kindChanged);
    connect(add, &QPushButton::clicked, this, [this] { emit added(input()); });
    // The first addItem() already made "Axis" current, before the signal was connected, so the
    // range and the hidden direction are set by this call.
    kindChanged();
}

// setRange() also pulls the current number into the new range, so changing the kind can change the
// number shown.
void AddInputBar::kindChanged() {
    const auto k = static_cast<JoyInputKind>(kind->currentData().toInt());
    // Numbers from 1, as the rows name them; the main window's own two axes and two buttons
    // are not further inputs.
    switch (k) {
    case JoyInputKind::Axis:
        number->setRange(kFirstExtraAxis + 1, kMaxExtraAxisNumber);
        break;
    case JoyInputKind::Button:
        number->setRange(kFirstExtraButton + 1, kMaxExtraButtonNumber);
        break;
    case JoyInputKind::Hat:
        number->setRange(1, kMaxHatNumber);
        break;
    }
    direction->setVisible(k == JoyInputKind::Hat);
}

JoyInput AddInputBar::input() const {
    // The box counts from 1 and JoyInput from 0: 5 in the box is input number 4.
    const int n = number->value() - 1;
    switch (static_cast<JoyInputKind>(kind->currentData().toInt())) {
    case JoyInputKind::Axis:
        return axisInput(n);
    case JoyInputKind::Button:
        return buttonInput(n);
    case JoyInputKind::Hat:
        // A hat leaves the switch for the return below, the one place where the direction is read.
        break;
    }
    return hatInput(n, static_cast<HatDirection>(direction->currentIndex()));
}
