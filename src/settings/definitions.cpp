// SPDX-License-Identifier: GPL-3.0-or-later
#include "definitions.h"

#include "core/definition_parser.h"

#include <cstring>
#include <utility>

// Rebuilds both definition tables from the profile and returns, for each entry, its name, key and
// line. The counts go back to 0 first, so loading again replaces the old entries. A line of
// neither kind, or one whose table is full, takes no index, so position i of the names, keys and
// lines stays entry i of its table. definitionIndexOfKey searches those keys.
DefinitionNames loadDefinitions(const Profile& profile, KorvaneGlobals& g) {
    DefinitionNames names;
    g.SliderCount = 0;
    g.ButtonCount = 0;
    for (int k = 1; k <= 127; ++k) {
        const std::string key = std::to_string(k);
        char line[sizeof LineBuffer{}.LineBuf];
        profile.ReadIniString("Controllers", key, "", line, sizeof line);
        const ParsedDefinition parsed = parseDefinitionLine(line);
        if (parsed.kind == DefinitionKind::Slider && g.SliderCount < kTableSize) {
            g.Sliders[g.SliderCount++] = parsed.def;
            names.sliders.push_back(parsed.name);
            names.sliderKeys.push_back(k);
            names.sliderLines.push_back(profile.value("Controllers", key).value_or(""));
        } else if (parsed.kind == DefinitionKind::Button && g.ButtonCount < kTableSize) {
            g.Buttons[g.ButtonCount++] = parsed.def;
            names.buttons.push_back(parsed.name);
            names.buttonKeys.push_back(k);
            names.buttonLines.push_back(profile.value("Controllers", key).value_or(""));
        }
    }
    return names;
}

// Sliders and buttons share one run of keys but are counted apart: with buttons read from keys 3
// and 7, key 7 gives index 1 and Button.
int definitionIndexOfKey(const DefinitionNames& names, int key, DefinitionKind& kind) {
    kind = DefinitionKind::None;
    for (const auto& [keys, of] : {std::pair{&names.sliderKeys, DefinitionKind::Slider},
                                   std::pair{&names.buttonKeys, DefinitionKind::Button}})
        for (size_t i = 0; i < keys->size(); ++i)
            if ((*keys)[i] == key) {
                kind = of;
                return static_cast<int>(i);
            }
    return -1;
}
