// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers shared by the MIDI tests.
#pragma once

#include "devices/midi/midi_handle_output.h"
#include "devices/midi/midi_layer.h"
#include "devices/mmsystem.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace korvane::test {

inline std::string deviceName(uint32_t id) {
    MIDIOUTCAPS caps{};
    if (midiOutGetDevCaps(id, &caps, sizeof caps) != MMSYSERR_NOERROR) return {};
    return std::string(caps.szPname, strnlen(caps.szPname, sizeof caps.szPname));
}

// The number of the output whose list name is `name`, from a fresh list.
inline std::optional<uint32_t> findDevice(const std::string& name) {
    const uint32_t n = midiOutGetNumDevs();
    for (uint32_t i = 0; i < n; ++i)
        if (deviceName(i) == name) return i;
    return std::nullopt;
}

// What the MIDI layer says of its open output, for a failure's message.
inline std::string layerState() {
    const MidiDiagnostics d = midiDiagnostics();
    return "open " + d.openDestination + (d.connected ? " (connected)" : " (not connected)") +
           ", delivered " + std::to_string(d.deliveredMessages) + ", undelivered " +
           std::to_string(d.undeliveredMessages) + ", dropped " +
           std::to_string(d.droppedMessages) + ", server xruns " + std::to_string(d.jackXruns) +
           ", last error " + d.lastError;
}

inline std::string errorText(MMRESULT e) {
    char text[256] = {};
    if (midiOutGetErrorText(e, text, 255) != MMSYSERR_NOERROR) return {};
    return text;
}

// Repeats `attempt` until it gives true or the timeout runs out. Between attempts the MIDI
// layer handles its events, as the GUI thread's event loop would.
inline bool eventually(const std::function<bool()>& attempt,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        midiProcessEvents();
        if (attempt()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    midiProcessEvents();
    return attempt();
}

inline uint32_t pack(uint8_t status, uint8_t d1 = 0, uint8_t d2 = 0) {
    return status | (uint32_t{d1} << 8) | (uint32_t{d2} << 16);
}

// Sends `message` on `handle` until the output takes it, then waits until `arrived` holds, both
// through `until` (eventually(), or an owner's own way of handling the layer's events). It is
// sent again, twice at most, only after a loss the layer or the server tells of: a message
// written in a cycle the server ran late can be lost on the way (the soak counts such losses
// apart), and one the output took before it heard that its destination went is dropped and
// counted as undelivered when the port finds itself without the connection.
using Until = std::function<bool(const std::function<bool()>&)>;
inline bool untilEventually(const std::function<bool()>& done) {
    return eventually(done);
}
// `send` gives the output's answer to one sending of the message.
inline bool sendUntilArrived(const std::function<MMRESULT()>& send,
                             const std::function<bool()>& arrived,
                             const Until& until = untilEventually) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const MidiDiagnostics before = midiDiagnostics();
        if (!until([&] { return send() == MMSYSERR_NOERROR; })) return false;
        if (until(arrived)) return true;
        const MidiDiagnostics after = midiDiagnostics();
        if (after.jackXruns == before.jackXruns &&
            after.undeliveredMessages == before.undeliveredMessages)
            return false;
    }
    return false;
}
inline bool sendUntilArrived(HMIDIOUT handle, uint32_t message,
                             const std::function<bool()>& arrived,
                             const Until& until = untilEventually) {
    return sendUntilArrived([&] { return midiOutShortMsg(handle, message); }, arrived, until);
}

} // namespace korvane::test
