// SPDX-License-Identifier: GPL-3.0-or-later
// The devices the profile remembers in [Settings]: the MIDI output by name (Output) and the
// joystick to use (Joystick). Both keys are optional; a profile without them behaves as before.
#pragma once

#include "profile.h"

#include <string>
#include <vector>

struct DeviceSettings {
    // The output's name as the list knows it, "None" for none; "None" when the key is absent or
    // empty.
    std::string Output = "None";
    // SDL's name or GUID of the joystick; empty (the first joystick) when absent. Read only.
    std::string Joystick;
};

DeviceSettings LoadDeviceSettings(const ProfileValues& profile);

// What saving the output writes: Output, only when the file would read back something else, so
// a profile without the key that stays at "None" keeps every byte. An empty name is "None".
std::vector<ProfileEntry> outputSettingEntries(const ProfileValues& current,
                                               const std::string& output);

// Writes those entries (nothing when there are none).
SaveResult SaveOutputSetting(Profile& profile, const std::string& output);
