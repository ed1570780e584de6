// SPDX-License-Identifier: GPL-3.0-or-later
// Joystick events into MIDI: the template sender, the axis mapping and the button actions.
#pragma once

#include "midi_output.h"
#include "records.h"

#include <chrono>
#include <cstdint>
#include <optional>

// How long a refused message is resubmitted before it is dropped: whichever limit comes first.
struct RetryBound {
    int maxAttempts = 1000;
    std::chrono::microseconds budget{3000};
};

ShortMessage packShortMessage(uint8_t status, uint8_t data1, uint8_t data2);

// Hands `message` to `out`, resubmitting it at once while it is refused, within `bound`.
// Returns true when it was accepted; a dropped message is reported to out.messageDropped().
bool sendShortWithRetry(ShortMessageOutput& out, ShortMessage message, RetryBound bound = {});

// The length of the message a template byte `lead` starts, as SendTemplate cuts them: only the
// exact bytes 192 and 208 (program change, channel pressure) take one data byte, the rest two.
constexpr int templateMessageLength(uint8_t lead) {
    return lead == 0xC0 || lead == 0xD0 ? 2 : 3;
}

// Cuts a.Def.Msg[0 .. Count-1] into channel messages on a.Channel and sends them in order.
// A message starts only inside Msg; data bytes that would lie past its end are 0.
void SendTemplate(const TAssignment& a, ShortMessageOutput& out, RetryBound bound = {});
// The same with every note message's note moved by `shift` semitones (transposeNote): what
// buttons and pads send. A message whose note would leave 0-127 is left out.
void SendTemplate(const TAssignment& a, ShortMessageOutput& out, int8_t shift,
                  RetryBound bound = {});

enum class AxisKind { Horizontal, Vertical };

// The value of a stick position (0 to 65535) for the axis's settings and definition, without
// sending anything. Classic: the stepped 16-bit mapping, output 0 to 2 x Half, clamped as the
// horizontal or the vertical axis clamps. Fine: every value from Bottom to Top (kept within
// 0-127, or 0-16383 with a high part), rising with the position, with the same meaning of
// reverse, centre and range.
int16_t classicAxisValue(const TAssignment& a, uint16_t position, AxisKind kind);
int16_t fineAxisValue(const TAssignment& a, uint16_t position);
// The fine value shown as 0: the middle of the definition's range.
int16_t fineAxisCentre(const TControllerDef& def);

// Dead zones. A stick's zone lies around the middle of the travel (positions 32767 and 32768),
// a trigger's at its rest, position 0; the percentage is of the way from rest to an end.
inline constexpr int kMaxDeadZone = 99;
struct PositionSpan {
    uint16_t first;
    uint16_t last;
};
// The positions inside the zone; nothing for a zone of 0.
std::optional<PositionSpan> deadZoneSpan(AxisDeadZone zone);
// Outside the zone, the position the mapping takes: the travel left beyond the edge stretched
// over the whole half (for a trigger the whole travel), so the edge maps as the rest position
// does and the far end stays the end. Nothing inside the zone.
std::optional<uint16_t> beyondDeadZone(AxisDeadZone zone, uint16_t position);
// The value at the exact middle of the travel, between positions 32767 and 32768: the real-number
// form of the mapping there, c / 10 x (Top - Bottom), rounded half up and kept within what the
// mapping sends. At centre 5 that is the middle of Bottom..Top as MIDI counts it: 8192 for a
// 0..16383 pitch bend, 64 for 0..127, in both mappings (the classic stepped middle is 8190).
int16_t axisCentreValue(const TAssignment& a, AxisKind kind, AxisMapping mapping);

// The value the axis sends with the given mapping: what mapAxis would send, nothing sent. Inside
// a dead zone a stick sends axisCentreValue and a trigger its value at rest; outside, the mapping
// of beyondDeadZone's position, never on the other side of the centre value than its own end.
int16_t axisValue(const TAssignment& a, uint16_t position, AxisKind kind,
                  AxisMapping mapping = AxisMapping::Classic, AxisDeadZone zone = {});

// One axis of a movement event: maps `position`, and when the value differs from `last`
// stores it, writes it into the template and sends it. Returns the value to show (classic:
// v - Half; fine: v - fineAxisCentre), or nothing when the axis is paused or the value did not
// change.
std::optional<int16_t> mapAxis(TAssignment& a, int16_t& last, uint16_t position, AxisKind kind,
                               ShortMessageOutput& out, AxisMapping mapping = AxisMapping::Classic,
                               AxisDeadZone zone = {});

struct MoveResult {
    std::optional<int16_t> x; // for the label Test
    std::optional<int16_t> y; // for the label Test1
};

// A movement event: low 16 bits of lParam horizontal, high 16 bits vertical.
// With no output (nullptr) nothing at all happens.
MoveResult translateMove(KorvaneGlobals& g, ShortMessageOutput* out, uint32_t lParam);

constexpr uint16_t JOY_BUTTON1CHG = 0x0100;
constexpr uint16_t JOY_BUTTON2CHG = 0x0200;

enum class ButtonEdge { Press, Release };

// What the window shows after a button event. The Stop flags of the axes are already set;
// the window only moves the pause buttons (without running their click handler).
struct ButtonResult {
    const char* label1 = nullptr;      // "On"/"Off" for Test, when button 1 was handled
    const char* label2 = nullptr;      // "On"/"Off" for Test1, when button 2 was handled
    std::optional<bool> xPausePressed; // new state of xPause, when a hold button moved it
    std::optional<bool> yPausePressed; // new state of yPause
};

// One button's press or release on `b`: the hold codes 255 and 254 resume or pause AxisX or
// AxisY (and say so in `result`), any other template is sent with Top or Bottom. A press sends
// its notes moved by the transposition of the moment and keeps that in `heldShift`; a release
// sends them moved by `heldShift`, so it ends the notes its press began. Returns the label text,
// "On" or "Off".
const char* buttonAction(KorvaneGlobals& g, TAssignment& b, ShortMessageOutput& out,
                         ButtonEdge edge, ButtonResult& result, int8_t& heldShift);

// Whether a template holds an axis open instead of sending (its first byte 255 or 254), and the
// holding itself: on press the axis resumes, on release it pauses.
bool isHoldTemplate(const TControllerDef& def);
void holdAction(KorvaneGlobals& g, const TControllerDef& def, ButtonEdge edge,
                ButtonResult& result);

// A button-down or button-up event with the change bits in wParam: button 1 first, then 2.
// With no output (nullptr) nothing at all happens.
ButtonResult translateButtons(KorvaneGlobals& g, ShortMessageOutput* out, uint16_t wParam,
                              ButtonEdge edge);
