// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's four definition lists: their entries, and the sign of a definition with an
// error (a tooltip on its entry, and on the closed list while it is the one picked).
#pragma once

#include <QString>

#include <string>
#include <vector>

class QComboBox;

// Fills `list` with `names`; an entry whose `errors` text is not empty gets it as its tooltip.
void fillDefinitionList(QComboBox* list, const std::vector<std::string>& names,
                        const std::vector<std::string>& errors);

// The closed list's tooltip: `hint`, and below it the picked entry's errors while it has some.
void followPickedEntryErrors(QComboBox* list, const QString& hint);
