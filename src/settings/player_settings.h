// SPDX-License-Identifier: GPL-3.0-or-later
// The one loader of what is played: every setting of the profile put into the records as the
// window's controls hold them, for the window and the headless player alike. The definitions
// and their names; the eighteen keys, resolution and period as the spin controls of 10 to 1000
// keep them, channels past 16 as channel 16 (as the window's channel groups of 16 entries show
// them); the further inputs' sections with the same channel clamp; the mapping; every axis's dead
// zone within 0 to 99; the devices.
// Definitions are not copied into the assignments here: that is the start switch's work.
#pragma once

#include "core/records.h"
#include "definitions.h"
#include "device_settings.h"
#include "profile.h"
#include "settings_data.h"

#include <string>

struct PlayerSettings {
    DefinitionNames names; // in table order, for the definition lists
    DeviceSettings devices;
    std::string soundFont; // [Settings] SoundFont, empty for the installed one
};

// Reads the profile into `g`.
PlayerSettings LoadPlayerSettings(const Profile& profile, KorvaneGlobals& g);

// What a close saves, in one replace of the file (none when nothing changes): the eighteen keys
// (SaveSettings), then Output (SaveOutputSetting), then the further inputs and the mapping from
// `g` (SaveExtraSettings), each decided on the file as it is under the save's lock.
SaveResult SavePlayerSettings(Profile& profile, const SavedSettings& settings,
                              const std::string& output, const KorvaneGlobals& g);

// The number a spin control of 10 to 1000 ends up holding when given `loaded` while it shows
// `shown`: the clamped value when the shown text changes, else the loaded value as it was.
uint16_t spinStoredValue(int loaded, int shown);

// What the spin controls show before the settings are loaded.
inline constexpr int kResolutionShown = 600;
inline constexpr int kPeriodShown = 10;
