// SPDX-License-Identifier: GPL-3.0-or-later
// Cutting a template into channel messages and handing them to the output.
#include "translation.h"

#include "transpose.h"

ShortMessage packShortMessage(uint8_t status, uint8_t data1, uint8_t data2) {
    return static_cast<ShortMessage>(status) | (static_cast<ShortMessage>(data1) << 8) |
           (static_cast<ShortMessage>(data2) << 16);
}

bool sendShortWithRetry(ShortMessageOutput& out, ShortMessage message, RetryBound bound) {
    if (out.sendShortMessage(message) == 0) return true;

    // Refused: resubmit at once. The clock is read only here, so an accepted message costs
    // one call and nothing else.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + bound.budget;
    for (int attempt = 1; attempt < bound.maxAttempts; ++attempt) {
        if (out.sendShortMessage(message) == 0) return true;
        if (Clock::now() >= deadline) break;
    }
    out.messageDropped(message);
    return false;
}

namespace {

// A template byte; positions past the end of Msg read as 0.
uint8_t templateByte(const TControllerDef& def, int index) {
    return index < kMsgSize ? def.Msg[index] : 0;
}

} // namespace

void SendTemplate(const TAssignment& a, ShortMessageOutput& out, RetryBound bound) {
    SendTemplate(a, out, int8_t{0}, bound);
}

void SendTemplate(const TAssignment& a, ShortMessageOutput& out, int8_t shift, RetryBound bound) {
    const TControllerDef& def = a.Def;
    // A message can only start inside Msg; a Count beyond its 24 bytes adds nothing.
    const int end = def.Count < kMsgSize ? def.Count : kMsgSize;
    int i = 0;
    while (i < end) {
        const uint8_t lead = def.Msg[i];
        const auto status = static_cast<uint8_t>(lead | a.Channel);
        uint8_t data1 = templateByte(def, i + 1);
        const int length = templateMessageLength(lead);
        const uint8_t data2 = length == 3 ? templateByte(def, i + 2) : 0;
        i += length;
        if (!transposeNote(lead, data1, shift)) continue;
        sendShortWithRetry(out, packShortMessage(status, data1, data2), bound);
    }
}
