// SPDX-License-Identifier: GPL-3.0-or-later
#include "radiogroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

// Gives each button its list position as id, so the group's checked id is the selected index. A
// button becoming checked raises Click; one becoming unchecked does not.
TRadioGroup::TRadioGroup(const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(parent), group_(new QButtonGroup(this)) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 2, 4);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    // With 2 columns, item 3 lands in row 1, column 1; columns must not be 0.
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        group_->addButton(b, i);
        buttons_.append(b);
        // Filled row by row, as the items are read.
        grid->addWidget(b, i / columns, i % columns);
    }
    group_->setExclusive(true);
    connect(group_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked) emit Click();
    });
}

int TRadioGroup::itemIndex() const {
    return group_->checkedId();
}

void TRadioGroup::setItemIndex(int index) {
    if (buttons_.isEmpty()) return;
    if (index >= buttons_.size()) index = buttons_.size() - 1;
    if (index < 0) {
        if (auto* checked = group_->checkedButton()) {
            // An exclusive group keeps its checked button checked, so exclusivity is lifted
            // briefly. Clearing raises no Click.
            group_->setExclusive(false);
            checked->setChecked(false);
            group_->setExclusive(true);
        }
        return;
    }
    buttons_[index]->setChecked(true);
}
