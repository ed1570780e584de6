// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the [Controllers] section into the tables.
#pragma once

#include "core/definition_parser.h"
#include "core/records.h"
#include "profile.h"

#include <string>
#include <vector>

struct DefinitionNames {
    std::vector<std::string> sliders; // in table order, for XControllers and YControllers
    std::vector<std::string> buttons; // in table order, for b1Controllers and b2Controllers
    // The [Controllers] key each entry was read from, in the same order.
    std::vector<int> sliderKeys;
    std::vector<int> buttonKeys;
    // What is wrong with each entry that has an error ("" for the others), in the same order:
    // the lists say it where such a definition is picked.
    std::vector<std::string> sliderErrors;
    std::vector<std::string> buttonErrors;
};

// The table entry the definition under `key` fills (its kind in `kind`), or -1 when it fills none.
int definitionIndexOfKey(const DefinitionNames& names, int key, DefinitionKind& kind);

// Keys "1" to "127" of [Controllers], in order: fills Sliders/Buttons and their counts.
DefinitionNames loadDefinitions(const Profile& profile, KorvaneGlobals& g);
