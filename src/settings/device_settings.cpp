// SPDX-License-Identifier: GPL-3.0-or-later
#include "device_settings.h"

namespace {

// Reads the remembered devices from the profile and works out what saving the output has to write.
// Saving compares through LoadDeviceSettings, so a missing key counts as the same default in both
// directions.
std::string readString(const ProfileValues& profile, const char* key) {
    char value[1024];
    readIniString(profile, "Settings", key, "", value, sizeof value);
    return value;
}

} // namespace

DeviceSettings LoadDeviceSettings(const ProfileValues& profile) {
    DeviceSettings s;
    // An absent key and an empty one both arrive as an empty string, and either leaves the default
    // "None" in place.
    if (std::string output = readString(profile, "Output"); !output.empty())
        s.Output = std::move(output);
    s.Joystick = readString(profile, "Joystick");
    return s;
}

std::vector<ProfileEntry> outputSettingEntries(const ProfileValues& current,
                                               const std::string& output) {
    const std::string value = output.empty() ? std::string("None") : output;
    if (LoadDeviceSettings(current).Output == value) return {};
    return {{"Settings", "Output", value}};
}

SaveResult SaveOutputSetting(Profile& profile, const std::string& output) {
    return profile.update(
        [&](const ProfileValues& current) { return outputSettingEntries(current, output); });
}
