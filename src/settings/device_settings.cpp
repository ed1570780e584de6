#include "device_settings.h"

namespace {

std::string readString(const Profile& profile, const char* key) {
    char value[1024];
    profile.ReadIniString("Settings", key, "", value, sizeof value);
    return value;
}

} // namespace

DeviceSettings loadDeviceSettings(const Profile& profile) {
    DeviceSettings s;
    if (std::string output = readString(profile, "Output"); !output.empty())
        s.Output = std::move(output);
    s.Joystick = readString(profile, "Joystick");
    return s;
}

SaveResult saveOutputSetting(Profile& profile, const std::string& output) {
    const std::string value = output.empty() ? std::string("None") : output;
    if (loadDeviceSettings(profile).Output == value) {
        SaveResult unchanged;
        unchanged.path = profile.path();
        return unchanged;
    }
    return profile.writeValues({{"Settings", "Output", value}});
}
