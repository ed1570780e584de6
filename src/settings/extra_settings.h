// SPDX-License-Identifier: GPL-3.0-or-later
// The settings of a gamepad's further inputs and of the axis mapping, kept in the profile beside
// the eighteen keys of the main window, which they never touch:
//   [Settings]  Mapping=classic|fine (classic when absent), TransposeLimit (octaves, 3 when absent)
//   [HorisontalAxis] xDeadZone, [VerticalAxis] yDeadZone: the two axes' dead zones (0 when absent)
//   [Axis3]     Channel, Reverse, Stop, CenterPosition, SensitivityPosition, ControllerID,
//               DeadZone (0 when absent),
//               Pad (1: a velocity pad playing the button definition ControllerID names),
//               PadOn (25), PadOff (10), PadCurve=linear|soft|hard
//   [Button5]   ControllerID, Channel
//   [Hat1Up]    ControllerID, Channel (also Hat1Right, Hat1Down, Hat1Left)
// A button's or hat direction's ControllerID of -2, -3, -4 or -5 transposes up an octave, down an
// octave, up a semitone or down a semitone (core/transpose.h).
// Numbers count from 1, as the window names them: [Axis3] is the joystick's third axis (the
// first after the two of the main window), [Hat1Up] the first hat pushed up.
#pragma once

#include "core/records.h"
#include "profile.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The highest numbers (from 1) a section is taken for, so that a stray name cannot make the
// tables huge: [Axis64], [Button256], [Hat16Left].
inline constexpr int kMaxExtraAxisNumber = 64;
inline constexpr int kMaxExtraButtonNumber = 256;
inline constexpr int kMaxHatNumber = 16;

// "Axis3", "Button5", "Hat1Up" for the inputs beyond the main window's four.
std::string extraInputSection(JoyInput input);
// The input a section is for; nothing for any other section, [Button1] and [Button2] included.
// Names are matched without regard to case; numbers are plain, without leading zeros.
std::optional<JoyInput> extraInputOfSection(std::string_view section);

// One further input as the profile has it, converted as the main window's keys are: channel is
// the key's value - 1 and ControllerID the value, both as their low 8 bits (a ControllerID of -1,
// or none, is kNoDefinition); the flags are set only by the exact value 1.
struct ExtraInputSettings {
    JoyInput input;
    uint8_t Channel = 0;
    bool Reverse = false; // axes only
    bool Stop = false;    // axes only: the pause button
    uint8_t Center = 5;   // axes only
    uint8_t Sens = 10;    // axes only
    uint8_t ControllerID = kNoDefinition;
    PadSettings Pad;  // axes only; PadOn and PadOff as their low 8 bits, Pad only by the value 1
    int DeadZone = 0; // axes only: as read; the loader keeps it within 0 to kMaxDeadZone
};

struct LoadedExtraSettings {
    AxisMapping Mapping = AxisMapping::Classic;
    uint8_t TransposeLimit = 3; // octaves, 0 to 10
    int XDeadZone = 0;          // as read, like DeadZone
    int YDeadZone = 0;
    std::vector<ExtraInputSettings> inputs; // in the order of their sections in the file
};

// Reads the Mapping key and every section of a further input.
LoadedExtraSettings LoadExtraSettings(const ProfileValues& profile);

// Puts what was loaded into g.Mapping and g.Extra, growing it as needed; the dead zones are left
// to the loader (LoadPlayerSettings). The definitions are copied later, with the four
// (selectExtraDefinitions).
void applyExtraSettings(const LoadedExtraSettings& loaded, KorvaneGlobals& g);

// A dead zone as read, kept within what the zones hold: 0 to kMaxDeadZone.
uint8_t deadZoneKept(int percent);

// What saving writes, in order: Mapping, xDeadZone and yDeadZone, and the section of each further
// input that the profile has or whose record is no longer as a new one (extraAssignmentDefaults,
// no dead zone). A new section is written whole but for a DeadZone of 0; of a key the profile has
// (or leaves to its fallback), only a value that would read back differently is written, so a
// profile without any of them, or with them unchanged, stays byte for byte. Axes write Paused as
// Stop; kNoDefinition is written as -1 and the transposing codes as -2 to -5. The pad keys are
// written only for an axis set as a pad or whose section has them.
std::vector<ProfileEntry> extraSettingsEntries(const ProfileValues& current,
                                               const KorvaneGlobals& g);

// Writes those entries in one replace of the file (nothing is written when nothing changes).
SaveResult SaveExtraSettings(Profile& profile, const KorvaneGlobals& g);
