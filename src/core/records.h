// SPDX-License-Identifier: GPL-3.0-or-later
// Controller definitions, the four live assignments and the process-wide state around them.
#pragma once

#include "joy_input.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The records are byte-packed: the fields follow each other without any padding, so a
// definition is exactly 33 bytes and an assignment 39.
#pragma pack(push, 1)

// One controller definition, as read from a line of the [Controllers] section.
struct TControllerDef {
    int16_t Bottom;  // value after B; a button sends it on release
    int16_t Top;     // value after T; a button sends it on press
    int16_t Half;    // (Top - Bottom) div 2: the centre of a slider's output range 0..2*Half
    uint8_t Count;   // bytes used in Msg
    uint8_t LowPos;  // index in Msg that receives the low 7 bits of the value
    uint8_t HighPos; // index in Msg for the high 7 bits; 0 = 7-bit controller
    uint8_t Msg[24]; // the message template
};

// The live state of one joystick input.
struct TAssignment {
    TControllerDef Def;   // a copy of the selected definition, template included
    uint8_t Channel;      // 0..15, ORed into every status byte
    uint8_t Sens;         // range setting 0..10 (axes)
    uint8_t Center;       // centre setting 0..10 (axes)
    bool Reverse;         // invert the axis
    bool Stop;            // the axis is paused
    uint8_t ControllerID; // list index read from the profile, used to preselect the list
};

#pragma pack(pop)

static_assert(offsetof(TControllerDef, Bottom) == 0);
static_assert(offsetof(TControllerDef, Top) == 2);
static_assert(offsetof(TControllerDef, Half) == 4);
static_assert(offsetof(TControllerDef, Count) == 6);
static_assert(offsetof(TControllerDef, LowPos) == 7);
static_assert(offsetof(TControllerDef, HighPos) == 8);
static_assert(offsetof(TControllerDef, Msg) == 9);
static_assert(sizeof(TControllerDef) == 33);

static_assert(offsetof(TAssignment, Def) == 0);
static_assert(offsetof(TAssignment, Channel) == 33);
static_assert(offsetof(TAssignment, Sens) == 34);
static_assert(offsetof(TAssignment, Center) == 35);
static_assert(offsetof(TAssignment, Reverse) == 36);
static_assert(offsetof(TAssignment, Stop) == 37);
static_assert(offsetof(TAssignment, ControllerID) == 38);
static_assert(sizeof(TAssignment) == 39);
static_assert(sizeof(bool) == 1);

// The number of bytes in a template.
constexpr int kMsgSize = static_cast<int>(sizeof(TControllerDef{}.Msg));

constexpr int kTableSize = 128;

// How a stick position becomes a slider value: classic is the stepped mapping the program always
// had; fine gives every value of the definition's range, Bottom to Top.
enum class AxisMapping : uint8_t { Classic, Fine };

// ControllerID of an input without a definition (the list shows no selection).
constexpr uint8_t kNoDefinition = 255;

// A further input before the profile or the user gives it anything: no definition, channel 1,
// centre 5, range 10, not reversed, not paused.
TAssignment extraAssignmentDefaults();

// How a pad turns the speed of a pull into a velocity: linear, or louder (soft) or quieter
// (hard) for the same pull.
enum class PadCurve : uint8_t { Linear, Soft, Hard };

// A further axis played as a velocity pad: it strikes its button definition when its travel from
// rest reaches On percent, and lets go below Off percent.
struct PadSettings {
    bool Enabled = false;
    uint8_t On = 25;  // the strike point, percent of travel from rest
    uint8_t Off = 10; // the release point
    PadCurve Curve = PadCurve::Linear;
};

// What a pad remembers between two samples of its axis. Times are microseconds of a steady
// clock, compared by their difference only (so the 32 bits may wrap).
struct PadState {
    bool Down = false;        // struck and not yet let go
    bool Pulling = false;     // a pull is being timed: it rose and is not back at the release point
    bool HasSample = false;   // Travel and Time hold a sample
    uint16_t Travel = 0;      // the last sample's travel from rest
    uint16_t StartTravel = 0; // where the pull under way began to be seen
    uint32_t StartTime = 0;
    int8_t Shift = 0;     // the transposition its strike used, for its release
    uint8_t Velocity = 0; // of the last strike
};

// The travel around an axis's rest that sends the rest value: a stick rests at its centre, a
// trigger at its low end. Kept beside the assignment (whose bytes are fixed), one per axis.
struct AxisDeadZone {
    uint8_t Percent = 0;  // of the way from rest to an end, 0 to 99; 0 = none
    bool Trigger = false; // rests at position 0 (the joystick layer tells), not at the centre
};

// One further axis: its assignment, its own last value sent, and its pause button.
struct ExtraAxis {
    TAssignment A = extraAssignmentDefaults();
    int16_t Last = 0;    // like LastX: 0 at start, kept over stops, starts and new definitions
    bool Paused = false; // the pause button; A.Stop = Paused or not running
    PadSettings Pad;     // with Pad.Enabled, A.ControllerID names a button definition
    PadState PadNow;
    AxisDeadZone Zone;
};

// The note transposition of buttons and pads, in semitones, and its bound.
struct Transposition {
    int8_t Shift = 0;
    uint8_t LimitOctaves = 3; // the shift stays within +-12 x this
    int8_t Held[2]{};         // the shift Btn1's and Btn2's last press used
};

// The inputs of the joystick beyond AxisX, AxisY, Btn1 and Btn2, indexed by the joystick's own
// numbers. They are sized when the profile is loaded or another joystick comes in (never while
// an event is translated); an input beyond them has no assignment and sends nothing.
struct ExtraInputs {
    std::vector<ExtraAxis> Axes;      // [i] is joystick axis kFirstExtraAxis + i
    std::vector<TAssignment> Buttons; // [i] is joystick button kFirstExtraButton + i
    std::vector<TAssignment> Hats;    // [4 x hat + direction]: up, right, down, left
    // The transposition each button's and hat direction's last press used, so that its release
    // ends the note it began; sized with Buttons and Hats.
    std::vector<int8_t> ButtonShift;
    std::vector<int8_t> HatShift;

    // The input's record, or null when the input has none (a design input, or beyond the sizes).
    ExtraAxis* axis(int number);
    TAssignment* assignment(JoyInput input); // any kind; for an axis its A
    // Where the input's last press keeps its transposition; null without a record (and for axes).
    int8_t* heldShift(JoyInput input);
    // Grows the tables so that `input` has a record; existing records stay as they are.
    void ensure(JoyInput input);
};

struct KorvaneGlobals;
// The dead zone of any axis: axes 0 and 1 are ZoneX and ZoneY; null for an axis without a record.
AxisDeadZone* deadZoneOf(KorvaneGlobals& g, int axis);

// Everything the program keeps process-wide, in one place so a test can reset it all.
struct KorvaneGlobals {
    TControllerDef Sliders[kTableSize]{};
    int SliderCount = 0;
    TControllerDef Buttons[kTableSize]{};
    int ButtonCount = 0;

    TAssignment AxisX{};
    TAssignment AxisY{};
    TAssignment Btn1{};
    TAssignment Btn2{};

    int16_t LastX = 0;
    int16_t LastY = 0;
    AxisDeadZone ZoneX; // of AxisX and AxisY
    AxisDeadZone ZoneY;

    AxisMapping Mapping = AxisMapping::Classic; // for every axis, the four and the extra ones
    ExtraInputs Extra;
    Transposition Transpose;

    uint16_t JoyResolution = 600; // joystick movement threshold
    uint16_t JoyPeriod = 50;      // joystick polling period in milliseconds

    std::string IniFileName = "korvane.ini";
};

extern KorvaneGlobals Globals;

// Back to the state at program start.
void resetGlobals();

// Copies table entry `index` into `def`; outside the filled entries `def` becomes all zeros,
// which sends nothing. Returns whether a definition was copied.
bool selectDefinition(const TControllerDef* table, int fillCount, int index, TControllerDef& def);
