// SPDX-License-Identifier: GPL-3.0-or-later
#include "definition_list.h"

#include "core/definition_check.h"

#include <QComboBox>

namespace {

// Fills the definition lists and shows errors as tooltips. markDefinitionErrors() stores the
// problems with the entries, and showPickedEntryErrors() joins those of the current one to the
// list's hint. The hint is kept in this property of the list itself, set by
// followPickedEntryErrors().
const char* const kHintProperty = "korvaneHint";

void showPickedEntryErrors(QComboBox* list) {
    const QString hint = list->property(kHintProperty).toString();
    const QString errors = list->itemData(list->currentIndex(), Qt::ToolTipRole).toString();
    list->setToolTip(errors.isEmpty() ? hint : hint + QLatin1Char('\n') + errors);
}

} // namespace

// Entries are appended, so a list that is to be refilled must be emptied first.
void fillDefinitionList(QComboBox* list, const std::vector<std::string>& names,
                        const std::vector<std::string>& lines, AxisMapping mapping) {
    for (const std::string& n : names)
        list->addItem(QString::fromStdString(n));
    markDefinitionErrors(list, lines, mapping);
}

void markDefinitionErrors(QComboBox* list, const std::vector<std::string>& lines,
                          AxisMapping mapping) {
    for (int i = 0; i < list->count() && size_t(i) < lines.size(); ++i) {
        const DefinitionCheck check = checkDefinitionLine(lines[size_t(i)], mapping);
        // An invalid QVariant removes the tooltip left from an earlier check; warnings leave no
        // mark.
        list->setItemData(i,
                          check.verdict == Verdict::Error
                              ? QVariant(QString::fromStdString(problemsText(check)))
                              : QVariant(),
                          Qt::ToolTipRole);
    }
    // New marks do not change the index, so no signal would update the closed list's tooltip.
    showPickedEntryErrors(list);
}

void followPickedEntryErrors(QComboBox* list, const QString& hint) {
    list->setProperty(kHintProperty, hint);
    list->setToolTip(hint);
    QObject::connect(list, &QComboBox::currentIndexChanged, list,
                     [list] { showPickedEntryErrors(list); });
}
