// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's four definition lists: their entries, and the sign of a definition with an
// error under the mapping in use (a tooltip on its entry, and on the closed list while it is the
// one picked).
#pragma once

#include "core/records.h"

#include <QString>

#include <string>
#include <vector>

class QComboBox;

// Fills `list` with `names` and marks the entries whose `lines` have errors.
void fillDefinitionList(QComboBox* list, const std::vector<std::string>& names,
                        const std::vector<std::string>& lines, AxisMapping mapping);

// Each entry's tooltip: what is wrong with its line under `mapping`, none when nothing is.
void markDefinitionErrors(QComboBox* list, const std::vector<std::string>& lines,
                          AxisMapping mapping);

// The closed list's tooltip: `hint`, and below it the picked entry's errors while it has some.
void followPickedEntryErrors(QComboBox* list, const QString& hint);
