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

// Cuts a.Def.Msg[0 .. Count-1] into channel messages on a.Channel and sends them in order.
// A message starts only inside Msg; data bytes that would lie past its end are 0.
void SendTemplate(const TAssignment& a, ShortMessageOutput& out, RetryBound bound = {});

enum class AxisKind { Horizontal, Vertical };

// The value an axis sends for `position` with its definition and settings: reverse, reduce to
// 14 or 7 bits, scale by range and centre, clamp. Sends and remembers nothing.
int16_t axisValue(const TAssignment& a, uint16_t position, AxisKind kind);

// One axis of a movement event: maps `position`, and when the value differs from `last`
// stores it, writes it into the template and sends it. Returns the value to show (v - h),
// or nothing when the axis is paused or the value did not change.
std::optional<int16_t> mapAxis(TAssignment& a, int16_t& last, uint16_t position, AxisKind kind,
                               ShortMessageOutput& out);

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

// A button-down or button-up event with the change bits in wParam: button 1 first, then 2.
// With no output (nullptr) nothing at all happens.
ButtonResult translateButtons(KorvaneGlobals& g, ShortMessageOutput* out, uint16_t wParam,
                              ButtonEdge edge);
