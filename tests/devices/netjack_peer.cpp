// SPDX-License-Identifier: GPL-3.0-or-later
// The two ends of the netjack test, each on the JACK server named by JACK_DEFAULT_SERVER.
//   netjack_peer send NAME HEX...   Korvane's output: opens the output whose list name contains
//                                   NAME, sends the short messages, prints "sent", and keeps the
//                                   output open until standard input ends.
//   netjack_peer receive PORT N     a JACK MIDI client: connects PORT to itself, prints "ready",
//                                   then the bytes of the first N events, one event a line.
#include "devices/mmsystem.h"
#include "jack_midi_probe.h"
#include "midi_test_util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace korvane::test;
using namespace std::chrono_literals;

namespace {

int send(const char* name, int count, char** messages) {
    uint32_t device = 0;
    const bool found = eventually(
        [&] {
            const uint32_t n = midiOutGetNumDevs();
            for (uint32_t i = 0; i < n; ++i)
                if (deviceName(i).find(name) != std::string::npos) {
                    device = i;
                    return true;
                }
            return false;
        },
        20s);
    if (!found) {
        std::fprintf(stderr, "no output named like %s\n", name);
        return 1;
    }
    HMIDIOUT handle = 0;
    if (const MMRESULT rc = midiOutOpen(&handle, device, 0, 0, 0); rc != MMSYSERR_NOERROR) {
        std::fprintf(stderr, "midiOutOpen: %s\n", errorText(rc).c_str());
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        const uint32_t message = static_cast<uint32_t>(std::strtoul(messages[i], nullptr, 16));
        if (!eventually([&] { return midiOutShortMsg(handle, message) == MMSYSERR_NOERROR; }, 5s)) {
            std::fprintf(stderr, "midiOutShortMsg %s refused\n", messages[i]);
            return 1;
        }
    }
    std::printf("sent\n");
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
    midiOutClose(handle);
    return 0;
}

int receive(const char* port, std::size_t count) {
    JackMidiProbe probe("in", "korvane-netjack-probe");
    if (!probe.open() || !probe.connectFrom(port)) {
        std::fprintf(stderr, "cannot listen to %s\n", port);
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    const bool all = probe.waitForEvents(count, 30s);
    for (const auto& bytes : probe.messages()) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            std::printf(i ? " %02x" : "%02x", bytes[i]);
        std::printf("\n");
    }
    return all ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "send") == 0) return send(argv[2], argc - 3, argv + 3);
    if (argc == 4 && std::strcmp(argv[1], "receive") == 0)
        return receive(argv[2], std::strtoul(argv[3], nullptr, 10));
    std::fprintf(stderr, "usage: %s send NAME HEX... | receive PORT N\n", argv[0]);
    return 2;
}
