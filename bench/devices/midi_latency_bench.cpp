// SPDX-License-Identifier: GPL-3.0-or-later
// Time from midiOutShortMsg to the bytes in a JACK client, against the JACK cycle.
// Starts a JACK server of its own (dummy driver, 48 kHz, 256 frames) and prints p50/p99.
#include "devices/mmsystem.h"
#include "jack_midi_probe.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace korvane::test;
using namespace std::chrono;

// Sends one note at a time and waits for it to reach the probe before the next, so a figure never
// includes queueing behind an earlier message. A failed send or a message missing for 2 s ends the
// run with 1 and prints no figures.
int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    JackServerProcess server(privateServerName("bnch"));
    // libjack takes the default server's name from this variable when a client opens, so it has to
    // be set before the probe and the MIDI layer connect.
    setenv("JACK_DEFAULT_SERVER", server.name().c_str(), 1);
    if (!server.start()) {
        std::fprintf(stderr, "jackd did not start\n");
        return 1;
    }
    JackMidiProbe probe("in", "bench-probe");
    if (!probe.open()) {
        std::fprintf(stderr, "probe did not open\n");
        return 1;
    }
    // UINT32_MAX stands for "not found"; the test before midiOutOpen relies on it.
    uint32_t device = UINT32_MAX;
    const uint32_t n = midiOutGetNumDevs();
    for (uint32_t i = 0; i < n; ++i) {
        MIDIOUTCAPS caps{};
        midiOutGetDevCaps(i, &caps, sizeof caps);
        if (probe.portFullName() == caps.szPname) device = i;
    }
    HMIDIOUT h = 0;
    if (device == UINT32_MAX || midiOutOpen(&h, device, 0, 0, 0) != 0) {
        std::fprintf(stderr, "cannot open %s\n", probe.portFullName().c_str());
        return 1;
    }

    // The fixed seed repeats the same pauses in each run. Their range, 0.5 to 7 ms, is wider than
    // a 5.33 ms cycle, so sends fall at varying points of it.
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> pause(500, 7000); // microseconds between messages
    std::vector<double> latencyMs, callUs;
    for (int i = 0; i < count; ++i) {
        // Without this, front() below would return an earlier message's arrival.
        probe.clear();
        const auto sent = steady_clock::now();
        // Note-on with velocity 64; i = 130 gives note 2, so 0x400290.
        if (const MMRESULT r = midiOutShortMsg(h, 0x90 | (uint32_t(i % 128) << 8) | (64u << 16))) {
            std::fprintf(stderr, "send %d failed: %u\n", i, r);
            return 1;
        }
        // Taken before the wait, so callUs covers the call alone.
        const auto returned = steady_clock::now();
        if (!probe.waitForEvents(1, seconds(2))) {
            std::fprintf(stderr, "message %d did not arrive\n", i);
            return 1;
        }
        latencyMs.push_back(
            duration<double, std::milli>(probe.events().front().received - sent).count());
        callUs.push_back(duration<double, std::micro>(returned - sent).count());
        std::this_thread::sleep_for(microseconds(pause(rng)));
    }
    // Sorts its own copy. For 1000 values p = 0.99 picks index 990; the min keeps p = 1 inside the
    // vector.
    auto pct = [](std::vector<double> v, double p) {
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
    };
    // 256 frames at 48000 Hz give 5.33 ms.
    const double cycleMs = 1000.0 * probe.bufferSize() / probe.sampleRate();
    std::printf("JACK cycle: %u frames at %u Hz = %.2f ms; %d messages\n", probe.bufferSize(),
                probe.sampleRate(), cycleMs, count);
    std::printf("midiOutShortMsg call:        p50 %.1f us  p99 %.1f us\n", pct(callUs, 0.5),
                pct(callUs, 0.99));
    std::printf("send -> start of the cycle that delivered it: p50 %.2f ms (%.2f cycles)  "
                "p99 %.2f ms (%.2f cycles)\n",
                pct(latencyMs, 0.5), pct(latencyMs, 0.5) / cycleMs, pct(latencyMs, 0.99),
                pct(latencyMs, 0.99) / cycleMs);
    midiOutClose(h);
    probe.close();
    return 0;
}
