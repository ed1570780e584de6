// SPDX-License-Identifier: GPL-3.0-or-later
// The further inputs' sections and the Mapping key: read, written back byte-safely, and absent
// from a profile that never had them.
#include "core/transpose.h"
#include "settings/definitions.h"
#include "settings/extra_settings.h"
#include "settings/player_settings.h"
#include "settings/settings_data.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace {

TEST(ExtraSections, NamesBothWays) {
    struct Row {
        const char* name;
        JoyInput input;
    };
    const Row rows[] = {{"Axis3", axisInput(2)},
                        {"Axis64", axisInput(63)},
                        {"Button3", buttonInput(2)},
                        {"Button15", buttonInput(14)},
                        {"Hat1Up", hatInput(0, HatDirection::Up)},
                        {"Hat1Right", hatInput(0, HatDirection::Right)},
                        {"Hat2Down", hatInput(1, HatDirection::Down)},
                        {"Hat16Left", hatInput(15, HatDirection::Left)}};
    for (const Row& r : rows) {
        EXPECT_EQ(extraInputSection(r.input), r.name);
        EXPECT_EQ(extraInputOfSection(r.name), std::optional<JoyInput>(r.input)) << r.name;
    }
    EXPECT_EQ(extraInputOfSection("hat1up"), std::optional<JoyInput>(rows[4].input));
    EXPECT_EQ(extraInputOfSection("BUTTON7"), std::optional<JoyInput>(buttonInput(6)));

    // The main window's own sections and anything not quite a name are no further input.
    for (const char* other :
         {"Button1",   "Button2",        "Axis1",          "Axis2",        "Axis0",
          "Axis03",    "Axis",           "Axis3x",         "Axis 3",       "Axis65",
          "Button257", "Button99999999", "Hat0Up",         "Hat1",         "Hat1Middle",
          "Hat17Up",   "Settings",       "HorisontalAxis", "VerticalAxis", "Controllers",
          ""})
        EXPECT_FALSE(extraInputOfSection(other)) << other;
}

// A profile as a Windows editor leaves it: CRLF, comments, the eighteen keys, and a few
// further inputs with keys missing or odd.
const std::string kHandWritten = "; my pad\r\n"
                                 "[Settings]\r\n"
                                 "Resolution=100\r\n"
                                 "Period=20\r\n"
                                 "Mapping=Fine\r\n"
                                 "\r\n"
                                 "[Axis4]\r\n"
                                 "Channel=3\r\n"
                                 "Reverse=1\r\n"
                                 "Stop=2\r\n"
                                 "CenterPosition=20\r\n"
                                 "ControllerID=6 ; expression\r\n"
                                 "\r\n"
                                 "[Button1]\r\n"
                                 "b1ControllerID=0\r\n"
                                 "b1Channel=1\r\n"
                                 "\r\n"
                                 "[button7]\r\n"
                                 "ControllerID=-1\r\n"
                                 "\r\n"
                                 "[Hat1Down]\r\n"
                                 "Channel=10\r\n"
                                 "ControllerID=2\r\n"
                                 "[Axis4]\r\n"
                                 "Channel=9\r\n";

TEST(ExtraSettingsLoad, ReadsEveryFurtherSectionWithFallbacks) {
    TempDir dir;
    writeBytes(dir.file("korvane.ini"), kHandWritten);
    const LoadedExtraSettings s = LoadExtraSettings(Profile(dir.file("korvane.ini")));
    EXPECT_EQ(s.Mapping, AxisMapping::Fine);
    ASSERT_EQ(s.inputs.size(), 3u);

    const ExtraInputSettings& axis = s.inputs[0];
    EXPECT_EQ(axis.input, axisInput(3));
    EXPECT_EQ(axis.Channel, 2); // the first [Axis4] counts
    EXPECT_TRUE(axis.Reverse);
    EXPECT_FALSE(axis.Stop); // only the exact 1
    EXPECT_EQ(axis.Center, 20);
    EXPECT_EQ(axis.Sens, 10);
    EXPECT_EQ(axis.ControllerID, 6);

    EXPECT_EQ(s.inputs[1].input, buttonInput(6));
    EXPECT_EQ(s.inputs[1].Channel, 0);
    EXPECT_EQ(s.inputs[1].ControllerID, kNoDefinition);
    EXPECT_EQ(s.inputs[2].input, hatInput(0, HatDirection::Down));
    EXPECT_EQ(s.inputs[2].Channel, 9);
    EXPECT_EQ(s.inputs[2].ControllerID, 2);

    KorvaneGlobals g;
    applyExtraSettings(s, g);
    EXPECT_EQ(g.Mapping, AxisMapping::Fine);
    EXPECT_EQ(g.Extra.Axes.size(), 2u);
    EXPECT_EQ(g.Extra.axis(3)->A.Center, 20);
    EXPECT_EQ(g.Extra.axis(2)->A.ControllerID, kNoDefinition); // made on the way, untouched
    EXPECT_EQ(g.Extra.assignment(hatInput(0, HatDirection::Down))->Channel, 9);
}

TEST(ExtraSettingsLoad, WithoutTheKeysAllIsAsBefore) {
    TempDir dir;
    writeBytes(dir.file("korvane.ini"), "[Settings]\nMapping=stepped\n[Button2]\nb2Channel=4\n");
    for (const std::string& path : {dir.file("korvane.ini"), dir.file("absent.ini")}) {
        const LoadedExtraSettings s = LoadExtraSettings(Profile(path));
        EXPECT_EQ(s.Mapping, AxisMapping::Classic);
        EXPECT_TRUE(s.inputs.empty());
    }
}

// Loaded, changed a little, saved: only the values of the changed keys move, the new input's
// section is added at the end, inputs never set are not written, and a second save with nothing
// changed leaves the file as it is.
TEST(ExtraSettingsSave, WritesBackByteSafely) {
    TempDir dir;
    const std::string path = dir.file("korvane.ini");
    writeBytes(path, kHandWritten);
    Profile profile(path);
    KorvaneGlobals g;
    applyExtraSettings(LoadExtraSettings(profile), g);
    g.Extra.ensure(buttonInput(14)); // a 15-button pad came in
    g.Extra.axis(3)->A.Channel = 4;
    g.Extra.assignment(buttonInput(9))->ControllerID = 3;

    ASSERT_TRUE(SaveExtraSettings(profile, g).ok);
    std::string expected = kHandWritten;
    auto replace = [&](const std::string& from, const std::string& to) {
        const size_t at = expected.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    };
    replace("[Axis4]\r\nChannel=3\r\n", "[Axis4]\r\nChannel=5\r\n");
    expected += "[Button10]\r\nControllerID=3\r\nChannel=1\r\n";
    EXPECT_EQ(readBytes(path), expected);

    ASSERT_TRUE(SaveExtraSettings(profile, g).ok);
    EXPECT_EQ(readBytes(path), expected);
}

TEST(ExtraSettingsSave, AProfileWithoutThemStaysByteForByte) {
    TempDir dir;
    const std::string path = dir.file("korvane.ini");
    const std::string bytes = "[Settings]\r\nResolution=100\r\nPeriod=20\r\n; end\r\n";
    writeBytes(path, bytes);
    Profile profile(path);
    KorvaneGlobals g;
    applyExtraSettings(LoadExtraSettings(profile), g);
    g.Extra.ensure(axisInput(5)); // a gamepad in use, nothing picked for its further inputs
    g.Extra.ensure(buttonInput(14));
    g.Extra.ensure(hatInput(0, HatDirection::Left));
    EXPECT_TRUE(extraSettingsEntries(profile, g).empty());
    ASSERT_TRUE(SaveExtraSettings(profile, g).ok);
    EXPECT_EQ(readBytes(path), bytes);

    // The eighteen keys' save does not write any of them either.
    SavedSettings saved;
    saved.Resolution = 100;
    saved.Period = 20;
    ASSERT_TRUE(SaveSettings(profile, saved).ok);
    const std::string after = readBytes(path);
    EXPECT_EQ(after.find("Mapping"), std::string::npos);
    EXPECT_EQ(after.find("Axis3"), std::string::npos);

    // Fine asked for: the key goes into [Settings]; back to classic it stays, saying so.
    g.Mapping = AxisMapping::Fine;
    ASSERT_TRUE(SaveExtraSettings(profile, g).ok);
    EXPECT_NE(readBytes(path).find("Period=20\r\nMapping=fine\r\n"), std::string::npos);
    g.Mapping = AxisMapping::Classic;
    ASSERT_TRUE(SaveExtraSettings(profile, g).ok);
    EXPECT_NE(readBytes(path).find("Mapping=classic\r\n"), std::string::npos);
}

TEST(ExtraSettingsSave, EveryKeyOfAnAxisAndAButtonRoundTrips) {
    TempDir dir;
    const std::string path = dir.file("korvane.ini");
    Profile profile(path);
    KorvaneGlobals g;
    g.Extra.ensure(axisInput(2));
    g.Extra.ensure(hatInput(0, HatDirection::Right));
    ExtraAxis& axis = *g.Extra.axis(2);
    axis.A.Channel = 15;
    axis.A.Reverse = true;
    axis.Paused = true;
    axis.A.Center = 3;
    axis.A.Sens = 7;
    axis.A.ControllerID = 12;
    TAssignment& hat = *g.Extra.assignment(hatInput(0, HatDirection::Right));
    hat.Channel = 9;
    hat.ControllerID = 0;
    ASSERT_TRUE(SaveExtraSettings(profile, g).ok);
    EXPECT_EQ(readBytes(path), "[Axis3]\nChannel=16\nReverse=1\nStop=1\nCenterPosition=3\n"
                               "SensitivityPosition=7\nControllerID=12\n"
                               "[Hat1Right]\nControllerID=0\nChannel=10\n");

    KorvaneGlobals back;
    applyExtraSettings(LoadExtraSettings(profile), back);
    const ExtraAxis& a = *back.Extra.axis(2);
    EXPECT_EQ(a.A.Channel, 15);
    EXPECT_TRUE(a.A.Reverse);
    EXPECT_TRUE(a.Paused);
    EXPECT_EQ(a.A.Center, 3);
    EXPECT_EQ(a.A.Sens, 7);
    EXPECT_EQ(a.A.ControllerID, 12);
    const TAssignment& h = *back.Extra.assignment(hatInput(0, HatDirection::Right));
    EXPECT_EQ(h.Channel, 9);
    EXPECT_EQ(h.ControllerID, 0);
}

// A trigger as a pad, the transposing codes and their limit: read with their fallbacks, written
// back only where they changed, and a new pad's section written whole.
TEST(ExtraSettingsPads, ReadWrittenBackAndAbsentAsBefore) {
    TempDir dir;
    const std::string path = dir.file("korvane.ini");
    const std::string bytes = "[Settings]\nTransposeLimit=2\n"
                              "[Axis3]\nControllerID=1\nPad=1\nPadOn=40 ; harder\n"
                              "PadCurve=Soft\n"
                              "[Axis4]\nControllerID=0\nPadOff=5\nPadCurve=loud\n"
                              "[Button10]\nControllerID=-3\n[Button11]\nControllerID=-2\n"
                              "[Hat1Left]\nControllerID=-5\n[Hat1Right]\nControllerID=252\n";
    writeBytes(path, bytes);
    Profile profile(path);
    KorvaneGlobals g;
    applyExtraSettings(LoadExtraSettings(profile), g);
    EXPECT_EQ(g.Transpose.LimitOctaves, 2);
    const ExtraAxis& pad = *g.Extra.axis(2);
    EXPECT_TRUE(pad.Pad.Enabled);
    EXPECT_EQ(pad.Pad.On, 40);
    EXPECT_EQ(pad.Pad.Off, 10);
    EXPECT_EQ(pad.Pad.Curve, PadCurve::Soft);
    const ExtraAxis& plain = *g.Extra.axis(3);
    EXPECT_FALSE(plain.Pad.Enabled); // PadOff alone makes no pad
    EXPECT_EQ(plain.Pad.Off, 5);
    EXPECT_EQ(plain.Pad.Curve, PadCurve::Linear); // an unknown curve is linear
    EXPECT_EQ(g.Extra.assignment(buttonInput(9))->ControllerID, kOctaveDown);
    EXPECT_EQ(g.Extra.assignment(buttonInput(10))->ControllerID, kOctaveUp);
    EXPECT_EQ(g.Extra.assignment(hatInput(0, HatDirection::Left))->ControllerID, kSemitoneDown);
    EXPECT_EQ(g.Extra.assignment(hatInput(0, HatDirection::Right))->ControllerID, kSemitoneUp);

    // Nothing changed: nothing written.
    EXPECT_TRUE(extraSettingsEntries(profile, g).empty());
    // Changed: only those keys, in place or added to their section.
    g.Extra.axis(2)->Pad.Curve = PadCurve::Hard;
    g.Extra.axis(3)->Pad.Enabled = true;
    g.Extra.assignment(buttonInput(10))->ControllerID = kSemitoneUp;
    g.Extra.ensure(axisInput(5));
    ExtraAxis& fresh = *g.Extra.axis(5);
    fresh.A.ControllerID = 2;
    fresh.Pad.Enabled = true;
    fresh.Pad.Off = 3;
    ASSERT_TRUE(SaveExtraSettings(profile, g).ok);
    EXPECT_EQ(readBytes(path), "[Settings]\nTransposeLimit=2\n"
                               "[Axis3]\nControllerID=1\nPad=1\nPadOn=40 ; harder\nPadCurve=hard\n"
                               "[Axis4]\nControllerID=0\nPadOff=5\nPadCurve=loud\nPad=1\n"
                               "[Button10]\nControllerID=-3\n[Button11]\nControllerID=-4\n"
                               "[Hat1Left]\nControllerID=-5\n[Hat1Right]\nControllerID=252\n"
                               "[Axis6]\nChannel=1\nReverse=0\nStop=0\nCenterPosition=5\n"
                               "SensitivityPosition=10\nControllerID=2\nPad=1\nPadOn=25\nPadOff=3\n"
                               "PadCurve=linear\n");

    // Without any of the keys: no pad, the limit of 3 octaves, and no pad key written.
    const std::string none = "[Axis3]\nControllerID=1\n";
    writeBytes(path, none);
    KorvaneGlobals before;
    applyExtraSettings(LoadExtraSettings(profile), before);
    EXPECT_FALSE(before.Extra.axis(2)->Pad.Enabled);
    EXPECT_EQ(before.Transpose.LimitOctaves, 3);
    before.Extra.axis(2)->A.Center = 4;
    ASSERT_TRUE(SaveExtraSettings(profile, before).ok);
    EXPECT_EQ(readBytes(path), none + "CenterPosition=4\n");
}

// Every channel, of the four inputs and of the further ones, lands in the 16 the window shows:
// past 16 (or 0, read as 255) it is the last, so a button never sends a status byte of another
// kind of message.
TEST(PlayerSettingsLoad, EveryChannelIsOneOfTheSixteen) {
    struct Row {
        const char* section;
        const char* key;
        const char* value;
        uint8_t index; // the channel's index in the records (channel - 1)
    };
    const Row rows[] = {
        {"Button14", "Channel", "17", 15}, {"Hat1Down", "Channel", "0", 15},
        {"Axis3", "Channel", "20", 15},    {"Axis3", "Channel", "16", 15},
        {"Button3", "Channel", "1", 0},    {"HorisontalAxis", "xChannel", "40", 15},
        {"Button2", "b2Channel", "0", 15},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.section) + " " + row.key + "=" + row.value);
        TempDir dir;
        const std::string path = dir.file("korvane.ini");
        writeBytes(path, std::string("[") + row.section + "]\n" + row.key + "=" + row.value + "\n");
        KorvaneGlobals g;
        LoadPlayerSettings(Profile(path), g);
        const std::string section = row.section;
        const TAssignment* a = section == "HorisontalAxis" ? &g.AxisX
                               : section == "Button2"      ? &g.Btn2
                                                           : nullptr;
        if (!a) {
            const std::optional<JoyInput> input = extraInputOfSection(section);
            ASSERT_TRUE(input);
            a = g.Extra.assignment(*input);
        }
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->Channel, row.index);
    }
}

// Dead zones: read by the one loader within 0 to 99, written only where they changed, so a
// profile without them keeps its bytes, and one with them keeps the text it had.
TEST(DeadZoneSettings, LoadedWithinTheirRangeAndSavedOnlyWhenChanged) {
    struct Row {
        const char* text; // the value in the profile, nullptr for none
        int loaded;
    };
    const Row rows[] = {{nullptr, 0}, {"0", 0},  {"12", 12}, {"99", 99},
                        {"150", 99},  {"-5", 0}, {"x", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text ? row.text : "(absent)");
        TempDir dir;
        const std::string path = dir.file("korvane.ini");
        std::string bytes = "[HorisontalAxis]\r\nxChannel=1\r\n";
        if (row.text) bytes += std::string("xDeadZone=") + row.text + "\r\n";
        bytes += "[VerticalAxis]\r\nyChannel=2\r\n[Axis3]\r\nChannel=1\r\n";
        if (row.text) bytes += std::string("DeadZone=") + row.text + " ; drifts\r\n";
        writeBytes(path, bytes);
        Profile profile(path);
        KorvaneGlobals g;
        LoadPlayerSettings(profile, g);
        EXPECT_EQ(g.ZoneX.Percent, row.loaded);
        EXPECT_EQ(g.ZoneY.Percent, 0);
        ASSERT_NE(g.Extra.axis(2), nullptr);
        EXPECT_EQ(g.Extra.axis(2)->Zone.Percent, row.loaded);
        EXPECT_TRUE(extraSettingsEntries(profile, g).empty());

        g.ZoneY.Percent = 7;
        g.Extra.axis(2)->Zone.Percent = 30;
        ASSERT_TRUE(SaveExtraSettings(profile, g).ok);
        std::string expected = bytes;
        const std::string y = "yChannel=2\r\n";
        expected.insert(expected.find(y) + y.size(), "yDeadZone=7\r\n");
        if (row.text) {
            const std::string was = std::string("DeadZone=") + row.text + " ; drifts";
            expected.replace(expected.rfind(was), was.size(), "DeadZone=30 ; drifts");
        } else {
            expected += "DeadZone=30\r\n";
        }
        EXPECT_EQ(readBytes(path), expected);
    }

    // A further axis given only a dead zone gets its section; one without a dead zone does not
    // write the key.
    TempDir dir;
    Profile profile(dir.file("korvane.ini"));
    KorvaneGlobals g;
    g.Extra.ensure(axisInput(4));
    g.Extra.axis(4)->Zone.Percent = 15;
    ASSERT_TRUE(SaveExtraSettings(profile, g).ok);
    EXPECT_EQ(readBytes(profile.path()), "[Axis5]\nChannel=1\nReverse=0\nStop=0\nCenterPosition=5\n"
                                         "SensitivityPosition=10\nControllerID=-1\nDeadZone=15\n");
}

// The profile a new user gets: fine mapping, and a standard gamepad's further inputs on useful
// definitions (axes by the Linux order: left trigger, right stick X and Y, right trigger).
// A close's one save writes what the three saves wrote one after another (the eighteen keys,
// Output, the further inputs), and a second close with nothing changed does not write at all.
TEST(SavePlayerSettings, WritesWhatTheThreeSavesWroteInTurn) {
    struct Row {
        const char* what;
        std::string bytes; // empty: no file yet
        std::string output;
        std::function<void(KorvaneGlobals&)> change;
    };
    const std::string defaults = readBytes(KORVANE_SOURCE_PROFILE);
    const Row rows[] = {
        {"a hand-written pad, nothing else changed", kHandWritten, "None", [](KorvaneGlobals&) {}},
        {"an output, a new section, a changed key and the mapping", kHandWritten, "Korvane synth",
         [](KorvaneGlobals& g) {
             g.Mapping = AxisMapping::Fine;
             g.Extra.ensure(buttonInput(14));
             g.Extra.axis(3)->A.Channel = 4;
             g.Extra.assignment(buttonInput(9))->ControllerID = 3;
         }},
        {"the default profile", defaults, "None", [](KorvaneGlobals&) {}},
        {"an output name that cannot be written", defaults, "two\nlines",
         [](KorvaneGlobals& g) { g.Mapping = AxisMapping::Classic; }},
        {"no file yet", "", "Korvane synth", [](KorvaneGlobals&) {}},
    };
    SavedSettings saved;
    saved.Resolution = 100;
    saved.y.Reverse = true;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        Profile inTurn(dir.file("in-turn.ini"));
        Profile atOnce(dir.file("at-once.ini"));
        if (!row.bytes.empty()) {
            writeBytes(inTurn.path(), row.bytes);
            writeBytes(atOnce.path(), row.bytes);
        }
        KorvaneGlobals g;
        applyExtraSettings(LoadExtraSettings(inTurn), g);
        row.change(g);

        SaveResult expected = SaveSettings(inTurn, saved);
        if (expected.ok) expected = SaveOutputSetting(inTurn, row.output);
        if (expected.ok) expected = SaveExtraSettings(inTurn, g);
        const SaveResult r = SavePlayerSettings(atOnce, saved, row.output, g);
        EXPECT_EQ(r.ok, expected.ok);
        EXPECT_EQ(r.reason, expected.reason);
        EXPECT_EQ(readBytes(atOnce.path()), readBytes(inTurn.path()));

        struct stat before {};
        ASSERT_EQ(::stat(atOnce.path().c_str(), &before), 0);
        const std::string bytes = readBytes(atOnce.path());
        if (!expected.ok) continue;
        EXPECT_TRUE(SavePlayerSettings(atOnce, saved, row.output, g).ok);
        struct stat after {};
        ASSERT_EQ(::stat(atOnce.path().c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "nothing changed, and the file was replaced";
        EXPECT_EQ(readBytes(atOnce.path()), bytes);
    }
}

TEST(DefaultProfile, MapsAStandardGamepad) {
    const Profile profile(KORVANE_SOURCE_PROFILE);
    KorvaneGlobals g;
    const DefinitionNames names = loadDefinitions(profile, g);
    applyExtraSettings(LoadExtraSettings(profile), g);
    EXPECT_EQ(g.Mapping, AxisMapping::Fine);

    struct Row {
        JoyInput input;
        const char* definition;
    };
    const Row rows[] = {{axisInput(2), "Expression"},
                        {axisInput(3), "Cutoff"},
                        {axisInput(4), "Resonance"},
                        {axisInput(5), "Breath"},
                        {buttonInput(2), "NoteE4"},
                        {buttonInput(3), "NoteG4"},
                        {buttonInput(5), "Program1"},
                        {hatInput(0, HatDirection::Up), "Program2"},
                        {hatInput(0, HatDirection::Left), "Program5"}};
    for (const Row& r : rows) {
        const TAssignment* a = g.Extra.assignment(r.input);
        ASSERT_NE(a, nullptr) << extraInputSection(r.input);
        const auto& list = r.input.kind == JoyInputKind::Axis ? names.sliders : names.buttons;
        ASSERT_LT(a->ControllerID, list.size()) << extraInputSection(r.input);
        EXPECT_EQ(list[a->ControllerID], r.definition) << extraInputSection(r.input);
        EXPECT_EQ(a->Channel, 0);
    }
    EXPECT_TRUE(g.Extra.axis(4)->A.Reverse); // stick up raises the resonance
    // The sticks' buttons transpose (the d-pad and the shoulders already play).
    EXPECT_EQ(g.Extra.assignment(buttonInput(9))->ControllerID, kOctaveDown);
    EXPECT_EQ(g.Extra.assignment(buttonInput(10))->ControllerID, kOctaveUp);

    // The four inputs of the window: the stick bends and modulates, button 1 plays C4 and
    // button 2 holds it with the sustain pedal.
    const LoadedSettings s = LoadSettings(profile);
    EXPECT_EQ(names.sliders[s.x.ControllerID], "PitchBend");
    EXPECT_EQ(names.sliders[s.y.ControllerID], "Modulation");
    EXPECT_EQ(names.buttons[s.b1.ControllerID], "NoteC4");
    EXPECT_EQ(names.buttons[s.b2.ControllerID], "Sustain");
}

} // namespace
