// SPDX-License-Identifier: GPL-3.0-or-later
#include "player_settings.h"

#include "extra_settings.h"
#include "ini_document.h"
#include "settings_data.h"

#include <algorithm>

namespace {

// The channel groups hold 16 entries: a channel past them is the last.
uint8_t channelShown(uint8_t channel) {
    return std::min<uint8_t>(channel, 15);
}

void storeAxis(TAssignment& a, const AxisSettings& s) {
    a.Channel = channelShown(s.Channel);
    a.Reverse = s.Reverse;
    a.Stop = s.Stop;
    a.Center = s.Center;
    a.Sens = s.Sens;
    a.ControllerID = s.ControllerID;
}

void storeButton(TAssignment& a, const ButtonSettings& s) {
    a.Channel = channelShown(s.Channel);
    a.ControllerID = s.ControllerID;
}

} // namespace

// Returns the loaded value limited to 10 to 1000, except when that limit equals `shown`: then the
// loaded value comes back as it was. Loaded 5 with shown 10 gives 5, but loaded 5 with shown 20
// gives 10. The result can thus lie outside the range.
uint16_t spinStoredValue(int loaded, int shown) {
    const int clamped = std::clamp(loaded, 10, 1000);
    return static_cast<uint16_t>(clamped != shown ? clamped : loaded);
}

PlayerSettings LoadPlayerSettings(const Profile& profile, KorvaneGlobals& g) {
    PlayerSettings p;
    p.names = loadDefinitions(profile, g);

    const LoadedSettings s = LoadSettings(profile);
    p.soundFont = s.SoundFont;
    g.JoyResolution = spinStoredValue(s.Resolution, kResolutionShown);
    g.JoyPeriod = spinStoredValue(s.Period, kPeriodShown);
    storeAxis(g.AxisX, s.x);
    storeAxis(g.AxisY, s.y);
    storeButton(g.Btn1, s.b1);
    storeButton(g.Btn2, s.b2);

    const LoadedExtraSettings extra = LoadExtraSettings(profile);
    // Must come before the steps below: they overwrite dead zones and limit channels in g, working
    // on whatever g.Extra holds by then.
    applyExtraSettings(extra, g);
    g.ZoneX.Percent = deadZoneKept(extra.XDeadZone);
    g.ZoneY.Percent = deadZoneKept(extra.YDeadZone);
    for (const ExtraInputSettings& s : extra.inputs)
        if (ExtraAxis* axis =
                s.input.kind == JoyInputKind::Axis ? g.Extra.axis(s.input.number) : nullptr)
            axis->Zone.Percent = deadZoneKept(s.DeadZone);
    // Goes through the whole table in g, not just the inputs listed in `extra`, so every channel
    // left there is at most 15.
    for (ExtraAxis& axis : g.Extra.Axes)
        axis.A.Channel = channelShown(axis.A.Channel);
    for (auto* table : {&g.Extra.Buttons, &g.Extra.Hats})
        for (TAssignment& a : *table)
            a.Channel = channelShown(a.Channel);

    p.devices = LoadDeviceSettings(profile);
    return p;
}

SaveResult SavePlayerSettings(Profile& profile, const SavedSettings& settings,
                              const std::string& output, const KorvaneGlobals& g) {
    // An output name that cannot be written refuses its own save only: the eighteen keys are
    // still written before it, as when each was saved on its own.
    if (!IniDocument::refusal("Settings", "Output", output).empty()) {
        // The result of the first save is returned when it fails, and the output is then not
        // tried. Otherwise the caller gets the result of saving the output name.
        const SaveResult saved = SaveSettings(profile, settings);
        return saved.ok ? SaveOutputSetting(profile, output) : saved;
    }
    // The entries are gathered in one callback and handed over as one list, so the profile is
    // updated by a single call. The output and extra entries are worked out from the values passed
    // in as `current`.
    return profile.update([&](const ProfileValues& current) {
        std::vector<ProfileEntry> entries = settingsEntries(settings);
        for (ProfileEntry& e : outputSettingEntries(current, output))
            entries.push_back(std::move(e));
        for (ProfileEntry& e : extraSettingsEntries(current, g))
            entries.push_back(std::move(e));
        return entries;
    });
}
