// SPDX-License-Identifier: GPL-3.0-or-later
#include "definition_list.h"

#include <QComboBox>

void fillDefinitionList(QComboBox* list, const std::vector<std::string>& names,
                        const std::vector<std::string>& errors) {
    for (size_t i = 0; i < names.size(); ++i) {
        list->addItem(QString::fromStdString(names[i]));
        if (i < errors.size() && !errors[i].empty())
            list->setItemData(list->count() - 1, QString::fromStdString(errors[i]),
                              Qt::ToolTipRole);
    }
}

void followPickedEntryErrors(QComboBox* list, const QString& hint) {
    list->setToolTip(hint);
    QObject::connect(list, &QComboBox::currentIndexChanged, list, [list, hint](int index) {
        const QString errors = list->itemData(index, Qt::ToolTipRole).toString();
        list->setToolTip(errors.isEmpty() ? hint : hint + QLatin1Char('\n') + errors);
    });
}
