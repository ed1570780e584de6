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
    // Each entry's whole line as the profile gives it, in the same order, for judging it.
    std::vector<std::string> sliderLines;
    std::vector<std::string> buttonLines;
};

// The table entry the definition under `key` fills (its kind in `kind`), or -1 when it fills none.
int definitionIndexOfKey(const DefinitionNames& names, int key, DefinitionKind& kind);

// Keys "1" to "127" of [Controllers], in order: fills Sliders/Buttons and their counts.
DefinitionNames loadDefinitions(const Profile& profile, KorvaneGlobals& g);
