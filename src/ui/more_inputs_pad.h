// SPDX-License-Identifier: GPL-3.0-or-later
// The definition lists of More inputs beyond the definitions themselves: a button's or hat
// direction's list ends with the transposing codes, by name.
#pragma once

#include <QString>

#include <cstdint>

class QComboBox;

// "Octave up", "Octave down", "Semitone up", "Semitone down" after the definitions.
void addTransposeItems(QComboBox* list);
// The list item showing a ControllerID, for a list of `count` definitions after "(none)" (with
// the transposing codes after them when `codes`): 0 for none or an index past the list.
int itemOfControllerId(uint8_t id, int count, bool codes);
// The ControllerID an item picks.
uint8_t controllerIdOfItem(int item, int count, bool codes);
// "+12 semitones", "0 semitones", "-1 semitone".
QString semitonesText(int semitones);
