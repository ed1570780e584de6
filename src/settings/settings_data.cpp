// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_data.h"

#include <string>
#include <vector>

namespace {

// Converts the window settings between the profile's text keys and plain structs, in both
// directions. LoadSettings() reads through loadAxis() and loadButton(), which build key names from
// a prefix such as "x" or "b1" and narrow the numbers to bytes. Saving runs the other way:
// saveAxis() and saveButton() append entries to a list that goes to writeValues() in a single
// call. Channels count from 1 in the profile and from 0 in the structs, so loading subtracts 1 and
// saving adds it back.
uint8_t lowByte(int value) {
    return static_cast<uint8_t>(static_cast<unsigned>(value));
}

void loadAxis(const Profile& p, const std::string& section, const std::string& prefix,
              int reverseFallback, AxisSettings& axis) {
    // The subtraction comes before the narrowing: 16 becomes 15, and 0 becomes -1, kept as 255,
    // which a save would write as 256.
    axis.Channel = lowByte(p.ReadIniInt(section, prefix + "Channel", 1) - 1);
    // Just the value 1 means set; 2 or -1 loads as false.
    axis.Reverse = p.ReadIniInt(section, prefix + "Reverse", reverseFallback) == 1;
    axis.Stop = p.ReadIniInt(section, prefix + "Stop", 0) == 1;
    axis.Center = lowByte(p.ReadIniInt(section, prefix + "CenterPosition", 5));
    axis.Sens = lowByte(p.ReadIniInt(section, prefix + "SensitivityPosition", 10));
    axis.ControllerID = lowByte(p.ReadIniInt(section, prefix + "ControllerID", 0));
}

void loadButton(const Profile& p, const std::string& section, const std::string& prefix,
                ButtonSettings& button) {
    button.ControllerID = lowByte(p.ReadIniInt(section, prefix + "ControllerID", 0));
    button.Channel = lowByte(p.ReadIniInt(section, prefix + "Channel", 1) - 1);
}

std::string number(int value) {
    // The text is that of a signed 16-bit number: an unsigned 40000 is written as -25536.
    return std::to_string(static_cast<int16_t>(value));
}

void saveAxis(std::vector<ProfileEntry>& out, const std::string& section, const std::string& prefix,
              const SavedAxis& axis) {
    out.push_back({section, prefix + "Channel", number(axis.Channel + 1)});
    out.push_back({section, prefix + "Reverse", number(axis.Reverse ? 1 : 0)});
    out.push_back({section, prefix + "Stop", number(axis.Paused ? 1 : 0)});
    out.push_back({section, prefix + "CenterPosition", number(axis.Center)});
    out.push_back({section, prefix + "SensitivityPosition", number(axis.Sens)});
    out.push_back({section, prefix + "ControllerID", number(axis.ControllerIndex)});
}

void saveButton(std::vector<ProfileEntry>& out, const std::string& section,
                const std::string& prefix, const SavedButton& button) {
    out.push_back({section, prefix + "ControllerID", number(button.ControllerIndex)});
    out.push_back({section, prefix + "Channel", number(button.Channel + 1)});
}

} // namespace

LoadedSettings LoadSettings(const Profile& profile) {
    LoadedSettings s;
    s.Resolution = profile.ReadIniInt("Settings", "Resolution", 0);
    s.Period = profile.ReadIniInt("Settings", "Period", 50);
    // Section names and prefixes must match those in settingsEntries() to the letter, odd spelling
    // included, or saved values are not found again.
    loadAxis(profile, "HorisontalAxis", "x", 0, s.x);
    // The fallback 1 makes the vertical axis reversed when its key is absent, unlike the
    // horizontal one.
    loadAxis(profile, "VerticalAxis", "y", 1, s.y);
    loadButton(profile, "Button1", "b1", s.b1);
    loadButton(profile, "Button2", "b2", s.b2);
    char soundFont[4096];
    profile.ReadIniString("Settings", "SoundFont", "", soundFont, sizeof soundFont);
    s.SoundFont = soundFont;
    return s;
}

std::vector<ProfileEntry> settingsEntries(const SavedSettings& settings) {
    std::vector<ProfileEntry> entries;
    entries.push_back({"Settings", "Resolution", number(settings.Resolution)});
    entries.push_back({"Settings", "Period", number(settings.Period)});
    saveAxis(entries, "HorisontalAxis", "x", settings.x);
    saveAxis(entries, "VerticalAxis", "y", settings.y);
    saveButton(entries, "Button1", "b1", settings.b1);
    saveButton(entries, "Button2", "b2", settings.b2);
    return entries;
}

SaveResult SaveSettings(Profile& profile, const SavedSettings& settings) {
    return profile.writeValues(settingsEntries(settings));
}
