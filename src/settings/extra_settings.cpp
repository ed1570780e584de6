// SPDX-License-Identifier: GPL-3.0-or-later
#include "extra_settings.h"

#include "core/translation.h"
#include "core/transpose.h"

#include <algorithm>
#include <charconv>

namespace {

// Carries the settings of the further axes, buttons and hat directions between profile sections
// and the records. Section names are the link: extraInputSection makes one from an input, and
// extraInputOfSection turns it back or refuses it. Loading takes two steps, first into a
// LoadedExtraSettings of plain values, then through applyExtraSettings into the records. Saving
// compares the records with the profile's current values and yields the entries to write, so the
// fallbacks and the narrowing to bytes must agree between reading and writing.
constexpr const char* kDirections[] = {"Up", "Right", "Down", "Left"};

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lower(text[i]) != lower(prefix[i])) return false;
    return true;
}

// Leading digits of `text` as a number from 1 (no sign, no leading zero); the rest goes to `rest`.
std::optional<int> takeNumber(std::string_view text, std::string_view& rest) {
    size_t n = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9')
        ++n;
    // Refusing a leading zero leaves each number one spelling, so "Axis05" names nothing, and the
    // limit of four digits keeps the value well inside an int. "12Up" gives 12 and leaves "Up".
    if (n == 0 || n > 4 || text[0] == '0') return std::nullopt;
    int value = 0;
    std::from_chars(text.data(), text.data() + n, value);
    rest = text.substr(n);
    return value;
}

// Wraps modulo 256 and does not clamp: -1 becomes 255 and 256 becomes 0.
uint8_t lowByte(int value) {
    return static_cast<uint8_t>(static_cast<unsigned>(value));
}

std::string number(int value) {
    return std::to_string(static_cast<int16_t>(value));
}

// As the profile writes it: -1 for none, -2 to -5 for the transposing codes.
int controllerIndex(uint8_t id) {
    // Just the special codes are turned negative, 255 into -1 and 254 into -2; an ordinary index
    // such as 200 stays 200 and does not become -56.
    return id == kNoDefinition || isTransposeCode(id) ? static_cast<int8_t>(id) : id;
}

// Indexed by PadCurve, and curveOf casts the position back, so the order here must follow the
// enum.
constexpr const char* kCurves[] = {"linear", "soft", "hard"};

bool sameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && startsWithNoCase(a, b);
}

} // namespace

std::string extraInputSection(JoyInput input) {
    switch (input.kind) {
    case JoyInputKind::Axis:
        // Inputs count from 0 and section names from 1: axis number 4 is "Axis5".
        return "Axis" + std::to_string(input.number + 1);
    case JoyInputKind::Button:
        return "Button" + std::to_string(input.number + 1);
    case JoyInputKind::Hat:
        return "Hat" + std::to_string(hatOf(input) + 1) +
               kDirections[static_cast<int>(directionOf(input))];
    }
    return {};
}

std::optional<JoyInput> extraInputOfSection(std::string_view section) {
    std::string_view rest;
    if (startsWithNoCase(section, "Axis")) {
        const std::optional<int> n = takeNumber(section.substr(4), rest);
        // n counts from 1 and kFirstExtraAxis from 0, so n equal to it names the axis just before
        // the first further one and is refused.
        if (!n || !rest.empty() || *n <= kFirstExtraAxis || *n > kMaxExtraAxisNumber)
            return std::nullopt;
        return axisInput(*n - 1);
    }
    if (startsWithNoCase(section, "Button")) {
        const std::optional<int> n = takeNumber(section.substr(6), rest);
        if (!n || !rest.empty() || *n <= kFirstExtraButton || *n > kMaxExtraButtonNumber)
            return std::nullopt;
        return buttonInput(*n - 1);
    }
    if (startsWithNoCase(section, "Hat")) {
        const std::optional<int> n = takeNumber(section.substr(3), rest);
        // Every hat is a further input, so there is no lower bound beyond takeNumber's 1. A name
        // without a direction, such as "Hat1", matches nothing below.
        if (!n || *n > kMaxHatNumber) return std::nullopt;
        for (int d = 0; d < 4; ++d)
            if (sameNoCase(rest, kDirections[d])) return hatInput(*n - 1, HatDirection(d));
    }
    return std::nullopt;
}

namespace {

// A missing or unknown text gives Linear, which is also what the saving side compares against.
PadCurve curveOf(const std::optional<std::string>& text) {
    for (int c = 0; c < 3; ++c)
        if (text && sameNoCase(*text, kCurves[c])) return static_cast<PadCurve>(c);
    return PadCurve::Linear;
}

} // namespace

LoadedExtraSettings LoadExtraSettings(const ProfileValues& profile) {
    LoadedExtraSettings loaded;
    if (const std::optional<std::string> mapping = profile.value("Settings", "Mapping"))
        if (sameNoCase(*mapping, "fine")) loaded.Mapping = AxisMapping::Fine;
    loaded.TransposeLimit =
        transposeLimitOctaves(readIniInt(profile, "Settings", "TransposeLimit", 3));
    loaded.XDeadZone = readIniInt(profile, "HorisontalAxis", "xDeadZone", 0);
    loaded.YDeadZone = readIniInt(profile, "VerticalAxis", "yDeadZone", 0);

    // A name is listed once, so each input's section is the first of its name, as for any key.
    for (const std::string& section : profile.sections()) {
        const std::optional<JoyInput> input = extraInputOfSection(section);
        // Sections that name no further input, such as "Settings", are passed over.
        if (!input) continue;
        auto read = [&](const char* key, int fallback) {
            return readIniInt(profile, section, key, fallback);
        };
        ExtraInputSettings s;
        s.input = *input;
        // The profile counts channels from 1 and the record from 0, so 1 is kept as 0.
        s.Channel = lowByte(read("Channel", 1) - 1);
        s.ControllerID = lowByte(read("ControllerID", -1));
        if (input->kind == JoyInputKind::Axis) {
            // Exactly 1 means set; any other number, 2 included, reads as off.
            s.Reverse = read("Reverse", 0) == 1;
            s.Stop = read("Stop", 0) == 1;
            s.Center = lowByte(read("CenterPosition", 5));
            s.Sens = lowByte(read("SensitivityPosition", 10));
            s.Pad.Enabled = read("Pad", 0) == 1;
            s.Pad.On = lowByte(read("PadOn", 25));
            s.Pad.Off = lowByte(read("PadOff", 10));
            s.Pad.Curve = curveOf(profile.value(section, "PadCurve"));
            s.DeadZone = read("DeadZone", 0);
        }
        loaded.inputs.push_back(s);
    }
    return loaded;
}

void applyExtraSettings(const LoadedExtraSettings& loaded, KorvaneGlobals& g) {
    g.Mapping = loaded.Mapping;
    g.Transpose.LimitOctaves = loaded.TransposeLimit;
    for (const ExtraInputSettings& s : loaded.inputs) {
        // The record has to exist before its assignment can be looked up and filled.
        g.Extra.ensure(s.input);
        TAssignment* a = g.Extra.assignment(s.input);
        if (!a) continue;
        a->Channel = s.Channel;
        a->ControllerID = s.ControllerID;
        // Buttons and hat directions take only the channel and the definition; the rest belongs to
        // axes.
        if (ExtraAxis* axis =
                s.input.kind == JoyInputKind::Axis ? g.Extra.axis(s.input.number) : nullptr) {
            a->Reverse = s.Reverse;
            a->Center = s.Center;
            a->Sens = s.Sens;
            axis->Paused = s.Stop;
            a->Stop = s.Stop;
            axis->Pad = s.Pad;
        }
    }
}

// Clamps before narrowing, so -5 becomes 0 and not 251.
uint8_t deadZoneKept(int percent) {
    return static_cast<uint8_t>(std::clamp(percent, 0, kMaxDeadZone));
}

std::vector<ProfileEntry> extraSettingsEntries(const ProfileValues& current,
                                               const KorvaneGlobals& g) {
    std::vector<ProfileEntry> out;
    auto inFile = [&](const std::string& name) { return current.hasSection(name); };

    const std::optional<std::string> mapping = current.value("Settings", "Mapping");
    const bool fine = g.Mapping == AxisMapping::Fine;
    // Compares meanings, not texts: "FINE" stays as written while the mapping is fine, and a
    // missing key is added only for fine.
    if ((mapping && sameNoCase(*mapping, "fine") != fine) || (!mapping && fine))
        out.push_back({"Settings", "Mapping", fine ? "fine" : "classic"});

    // A section new to the file is written whole; in a section the file has, a key is written
    // only when it would read back as something else, so its text and comment stay otherwise.
    auto put = [&](const std::string& section, bool existing, const char* key, int value,
                   int fallback, int (*as)(int)) {
        if (existing) {
            // Both sides go through `as`, which narrows them as the loader would: a stored
            // Reverse=2 and a record that is off both give 0, so the line stays. A key missing
            // from the section counts as its fallback.
            const int stored = readIniInt(current, section, key, fallback);
            if (as(stored) == as(value)) return;
        }
        out.push_back({section, key, number(value)});
    };
    int (*const byte)(int) = [](int v) { return int{lowByte(v)}; };
    int (*const flag)(int) = [](int v) { return v == 1 ? 1 : 0; };
    int (*const zone)(int) = [](int v) { return int{deadZoneKept(v)}; };
    // The dead zone is left out of a new section while it is 0, as a profile without it has it.
    auto putZone = [&](const std::string& section, bool existing, const char* key, int value) {
        if (existing || value != 0) put(section, existing, key, value, 0, zone);
    };
    // Passing true even when the section is missing makes a zone of 0 equal to the fallback, so no
    // section is created for it.
    putZone("HorisontalAxis", true, "xDeadZone", g.ZoneX.Percent);
    putZone("VerticalAxis", true, "yDeadZone", g.ZoneY.Percent);

    const TAssignment fresh = extraAssignmentDefaults();
    auto isFresh = [&](const TAssignment& a) {
        return a.Channel == fresh.Channel && a.ControllerID == fresh.ControllerID;
    };
    for (size_t i = 0; i < g.Extra.Axes.size(); ++i) {
        const ExtraAxis& axis = g.Extra.Axes[i];
        const TAssignment& a = axis.A;
        const std::string section = extraInputSection(axisInput(int(i) + kFirstExtraAxis));
        const bool existing = inFile(section);
        const PadSettings plain;
        const bool padPlain = !axis.Pad.Enabled && axis.Pad.On == plain.On &&
                              axis.Pad.Off == plain.Off && axis.Pad.Curve == plain.Curve;
        // An axis with everything at its defaults gets no section of its own; one already in the
        // file is still compared, so that going back to the defaults is saved.
        const bool untouched = isFresh(a) && !a.Reverse && !axis.Paused &&
                               a.Center == fresh.Center && a.Sens == fresh.Sens && padPlain &&
                               axis.Zone.Percent == 0;
        if (untouched && !existing) continue;
        put(section, existing, "Channel", a.Channel + 1, 1,
            [](int v) { return int{lowByte(v - 1)}; });
        put(section, existing, "Reverse", a.Reverse ? 1 : 0, 0, flag);
        // Paused is saved and not the assignment's Stop, which the player also sets by whether
        // capture runs.
        put(section, existing, "Stop", axis.Paused ? 1 : 0, 0, flag);
        // The fallbacks in these calls must equal those in LoadExtraSettings; otherwise a missing
        // key would be judged by a value the loader does not give it.
        put(section, existing, "CenterPosition", a.Center, 5, byte);
        put(section, existing, "SensitivityPosition", a.Sens, 10, byte);
        put(section, existing, "ControllerID", controllerIndex(a.ControllerID), -1, byte);
        putZone(section, existing, "DeadZone", axis.Zone.Percent);
        // Not written at all for an axis that is not a pad and never was one in the file.
        if (padPlain && !current.value(section, "Pad") && !current.value(section, "PadOn") &&
            !current.value(section, "PadOff") && !current.value(section, "PadCurve"))
            continue;
        put(section, existing, "Pad", axis.Pad.Enabled ? 1 : 0, 0, flag);
        put(section, existing, "PadOn", axis.Pad.On, 25, byte);
        put(section, existing, "PadOff", axis.Pad.Off, 10, byte);
        // Judged by curve and not by text; in a section without the key, only a curve other than
        // linear is added.
        if (!existing || curveOf(current.value(section, "PadCurve")) != axis.Pad.Curve)
            out.push_back({section, "PadCurve", kCurves[static_cast<int>(axis.Pad.Curve)]});
    }
    // Buttons and hat directions share this path; inputOf turns a table position into its input,
    // whose section name follows from it.
    auto buttons = [&](const std::vector<TAssignment>& table, auto inputOf) {
        for (size_t i = 0; i < table.size(); ++i) {
            const TAssignment& a = table[i];
            const std::string section = extraInputSection(inputOf(int(i)));
            const bool existing = inFile(section);
            if (isFresh(a) && !existing) continue;
            put(section, existing, "ControllerID", controllerIndex(a.ControllerID), -1, byte);
            put(section, existing, "Channel", a.Channel + 1, 1,
                [](int v) { return int{lowByte(v - 1)}; });
        }
    };
    buttons(g.Extra.Buttons, [](int i) { return buttonInput(i + kFirstExtraButton); });
    // The table holds four directions per hat in a row: position 6 is hat 1, direction 2, so its
    // section is "Hat2Down".
    buttons(g.Extra.Hats, [](int i) { return hatInput(i / 4, HatDirection(i % 4)); });
    return out;
}

SaveResult SaveExtraSettings(Profile& profile, const KorvaneGlobals& g) {
    // The entries are worked out inside the update, from the values it hands over, and not from
    // those read at load.
    return profile.update(
        [&](const ProfileValues& current) { return extraSettingsEntries(current, g); });
}
