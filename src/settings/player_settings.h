// Every setting a player needs from the profile, put into the records as the window shows and
// stores them: the definitions, the eighteen keys (resolution and period as the spin controls
// clamp them, channels as the channel groups clamp them), the further inputs' sections, the
// mapping and the devices. For a player without the window (the headless mode).
#pragma once

#include "core/records.h"
#include "device_settings.h"
#include "profile.h"
#include "settings_data.h"

struct PlayerSettings {
    DeviceSettings devices;
    int sliderCount = 0; // definitions read
    int buttonCount = 0;
};

// An axis's keys as read, into its record (the channel as read: the caller's channel group or
// channelShown() clamps it).
void storeAxis(TAssignment& a, const AxisSettings& s);

// Reads the profile into `g`; the four definitions and the further inputs' definitions are
// selected as the start switch selects them.
PlayerSettings loadPlayerSettings(const Profile& profile, KorvaneGlobals& g);

// What a close saves, in one replace of the file (none when nothing changes): the eighteen keys
// (SaveSettings), then Output (saveOutputSetting), then the further inputs and the mapping from
// `g` (SaveExtraSettings), each decided on the file as it is under the save's lock.
SaveResult savePlayerSettings(Profile& profile, const SavedSettings& settings,
                              const std::string& output, const KorvaneGlobals& g);

// The number a spin control of 10 to 1000 ends up holding when given `loaded` while it shows
// `shown`: the clamped value when the shown text changes, else the loaded value as it was.
uint16_t spinStoredValue(int loaded, int shown);
