// SPDX-License-Identifier: GPL-3.0-or-later
// The window settings kept in the profile, as plain values.
#pragma once

#include "profile.h"

#include <cstdint>
#include <string>
#include <vector>

struct AxisSettings {
    uint8_t Channel = 0; // 0..255: the key's value - 1, low 8 bits
    bool Reverse = false;
    bool Stop = false;
    uint8_t Center = 5;
    uint8_t Sens = 10;
    uint8_t ControllerID = 0;
};

struct ButtonSettings {
    uint8_t ControllerID = 0;
    uint8_t Channel = 0;
};

struct LoadedSettings {
    int16_t Resolution = 0; // as read, before the spin control clamps it
    int16_t Period = 50;
    AxisSettings x;
    AxisSettings y;
    ButtonSettings b1;
    ButtonSettings b2;
    // [Settings] SoundFont: the built-in synth's soundfont file; empty when absent (the
    // installed General MIDI soundfont plays). Optional, read only, never written.
    std::string SoundFont;
};

// Reads the eighteen keys in load order with their fallbacks and conversions, and the optional
// SoundFont.
LoadedSettings LoadSettings(const Profile& profile);

struct SavedAxis {
    uint8_t Channel = 0; // written + 1
    bool Reverse = false;
    bool Paused = false; // the pause button's state
    uint8_t Center = 5;
    uint8_t Sens = 10;
    int ControllerIndex = -1; // the list's selection, -1 = none
};

struct SavedButton {
    int ControllerIndex = -1;
    uint8_t Channel = 0;
};

struct SavedSettings {
    uint16_t Resolution = 0;
    uint16_t Period = 0;
    SavedAxis x;
    SavedAxis y;
    SavedButton b1;
    SavedButton b2;
};

// The eighteen keys in save order.
std::vector<ProfileEntry> settingsEntries(const SavedSettings& settings);

// Writes the eighteen keys in save order, in one replace of the file.
SaveResult SaveSettings(Profile& profile, const SavedSettings& settings);
