#include "player_settings.h"

#include "core/extra_inputs.h"
#include "definitions.h"
#include "extra_settings.h"
#include "ini_document.h"
#include "settings_data.h"

#include <algorithm>

namespace {

// What the spin controls show before the settings are loaded.
constexpr int kResolutionShown = 600;
constexpr int kPeriodShown = 10;

uint8_t channelShown(uint8_t channel) {
    return std::min<uint8_t>(channel, 15); // the channel groups hold 16 entries
}

} // namespace

void storeAxis(TAssignment& a, const AxisSettings& s) {
    a.Channel = s.Channel;
    a.Reverse = s.Reverse;
    a.Stop = s.Stop;
    a.Center = s.Center;
    a.Sens = s.Sens;
    a.ControllerID = s.ControllerID;
}

uint16_t spinStoredValue(int loaded, int shown) {
    const int clamped = std::clamp(loaded, 10, 1000);
    return static_cast<uint16_t>(clamped != shown ? clamped : loaded);
}

PlayerSettings loadPlayerSettings(const Profile& profile, KorvaneGlobals& g) {
    PlayerSettings p;
    loadDefinitions(profile, g);
    p.sliderCount = g.SliderCount;
    p.buttonCount = g.ButtonCount;

    const LoadedSettings s = loadSettings(profile);
    g.JoyResolution = spinStoredValue(s.Resolution, kResolutionShown);
    g.JoyPeriod = spinStoredValue(s.Period, kPeriodShown);
    storeAxis(g.AxisX, s.x);
    g.AxisX.Channel = channelShown(s.x.Channel);
    storeAxis(g.AxisY, s.y);
    g.AxisY.Channel = channelShown(s.y.Channel);
    g.Btn1.ControllerID = s.b1.ControllerID;
    g.Btn1.Channel = channelShown(s.b1.Channel);
    g.Btn2.ControllerID = s.b2.ControllerID;
    g.Btn2.Channel = channelShown(s.b2.Channel);
    applyExtraSettings(loadExtraSettings(profile), g);

    // As the start switch does: the definitions at the lists' selections (none beyond a
    // table's end).
    selectDefinition(g.Sliders, g.SliderCount, g.AxisX.ControllerID, g.AxisX.Def);
    selectDefinition(g.Sliders, g.SliderCount, g.AxisY.ControllerID, g.AxisY.Def);
    selectDefinition(g.Buttons, g.ButtonCount, g.Btn1.ControllerID, g.Btn1.Def);
    selectDefinition(g.Buttons, g.ButtonCount, g.Btn2.ControllerID, g.Btn2.Def);
    selectExtraDefinitions(g);

    p.devices = loadDeviceSettings(profile);
    return p;
}

SaveResult savePlayerSettings(Profile& profile, const SavedSettings& settings,
                              const std::string& output, const KorvaneGlobals& g) {
    // An output name that cannot be written refuses its own save only: the eighteen keys are
    // still written before it, as when each was saved on its own.
    if (!IniDocument::refusal("Settings", "Output", output).empty()) {
        const SaveResult saved = SaveSettings(profile, settings);
        return saved.ok ? saveOutputSetting(profile, output) : saved;
    }
    return profile.update([&](const ProfileValues& current) {
        std::vector<ProfileEntry> entries = settingsEntries(settings);
        for (ProfileEntry& e : outputSettingEntries(current, output))
            entries.push_back(std::move(e));
        for (ProfileEntry& e : extraSettingsEntries(current, g))
            entries.push_back(std::move(e));
        return entries;
    });
}
