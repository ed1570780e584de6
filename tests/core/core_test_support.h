// SPDX-License-Identifier: GPL-3.0-or-later
// Building definitions and assignments for the translation tests.
#pragma once

#include "core/records.h"

#include <cstdint>
#include <initializer_list>

// A definition with a template; L and H positions are given as indices.
inline TControllerDef makeDef(int bottom, int top, std::initializer_list<uint8_t> msg,
                              int lowPos = 0, int highPos = 0) {
    TControllerDef d{};
    d.Bottom = static_cast<int16_t>(bottom);
    d.Top = static_cast<int16_t>(top);
    // (Top - Bottom) div 2 in 16 bits, as the parser computes it.
    const auto span = static_cast<int16_t>(static_cast<uint16_t>(top - bottom));
    d.Half = static_cast<int16_t>(span / 2);
    d.LowPos = static_cast<uint8_t>(lowPos);
    d.HighPos = static_cast<uint8_t>(highPos);
    int i = 0;
    for (uint8_t b : msg)
        d.Msg[i++] = b;
    d.Count = static_cast<uint8_t>(i);
    return d;
}

inline TAssignment makeAssignment(const TControllerDef& def, int channel = 0, int center = 5,
                                  int sens = 10) {
    TAssignment a{};
    a.Def = def;
    a.Channel = static_cast<uint8_t>(channel);
    a.Center = static_cast<uint8_t>(center);
    a.Sens = static_cast<uint8_t>(sens);
    return a;
}
