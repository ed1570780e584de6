// SPDX-License-Identifier: GPL-3.0-or-later
// What midiOutShortMsg costs while the destination vanishes and returns (and once while the
// server itself restarts), at 256 and 4096 frames per period, and the message rate at which an
// output starts to refuse or lose messages, at 64, 256 and 4096 frames. Each part runs on a JACK
// server of its own (dummy driver, 48 kHz). Prints its figures.
//   korvane_bench_midi_reconnect [rounds]
#include "devices/midi/midi_handle_output.h"
#include "devices/midi/midi_layer.h"
#include "devices/mmsystem.h"
#include "jack_midi_probe.h"
#include "saved_output.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace korvane::test;
using namespace std::chrono;

namespace {

double pct(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

std::optional<uint32_t> deviceOf(const std::string& name) {
    midiOutGetNumDevs();
    return findSavedOutput(name);
}

void spinFor(microseconds d) {
    const auto until = steady_clock::now() + d;
    while (steady_clock::now() < until) {
    }
}

// Sends every 200 us and handles the layer's events between sends, as the GUI thread does,
// while another thread closes and reopens the destination `rounds` times (and restarts the
// server once). Times each send and each event handling.
bool reconnects(uint32_t period, int rounds) {
    JackServerProcess server(privateServerName("bnch"), 48000, period);
    setenv("JACK_DEFAULT_SERVER", server.name().c_str(), 1);
    if (!server.start()) return false;
    JackMidiProbe probe("in", "bench-rc");
    if (!probe.open()) return false;
    const auto id = deviceOf(probe.portFullName());
    HMIDIOUT h = 0;
    if (!id || midiOutOpen(&h, *id, 0, 0, 0) != 0) return false;

    std::atomic<bool> done{false};
    std::thread churn([&] {
        for (int i = 0; i < rounds; ++i) {
            std::this_thread::sleep_for(milliseconds(150));
            probe.close();
            std::this_thread::sleep_for(milliseconds(150));
            probe.open();
        }
        std::this_thread::sleep_for(milliseconds(150));
        probe.close();
        server.stop();
        std::this_thread::sleep_for(milliseconds(200));
        server.start();
        probe.open();
        std::this_thread::sleep_for(milliseconds(1500));
        done = true;
    });
    std::vector<double> sendUs, eventsUs;
    uint64_t accepted = 0, refused = 0;
    for (uint32_t i = 0; !done; ++i) {
        const auto t0 = steady_clock::now();
        const MMRESULT r = midiOutShortMsg(h, 0xB0 | ((i & 0x7F) << 8) | (1u << 16));
        const auto t1 = steady_clock::now();
        midiProcessEvents();
        const auto t2 = steady_clock::now();
        sendUs.push_back(duration<double, std::micro>(t1 - t0).count());
        eventsUs.push_back(duration<double, std::micro>(t2 - t1).count());
        (r == 0 ? accepted : refused)++;
        spinFor(microseconds(200));
    }
    churn.join();
    const MidiDiagnostics d = midiDiagnostics();
    std::printf("%4u frames, %d destination restarts + 1 server restart, %zu sends (%llu accepted, "
                "%llu refused, %llu accepted but undelivered):\n",
                period, rounds, sendUs.size(), (unsigned long long)accepted,
                (unsigned long long)refused, (unsigned long long)d.undeliveredMessages);
    std::printf("  midiOutShortMsg    p50 %6.2f us  p99 %6.2f us  max %8.2f us\n", pct(sendUs, 0.5),
                pct(sendUs, 0.99), pct(sendUs, 1.0));
    std::printf("  midiProcessEvents  p50 %6.2f us  p99 %6.2f us  max %8.2f us  (GUI thread, "
                "outside the send)\n",
                pct(eventsUs, 0.5), pct(eventsUs, 0.99), pct(eventsUs, 1.0));
    midiOutClose(h);
    probe.close();
    server.stop();
    return true;
}

// Sends `rate` messages a second for half a second; returns refused + lost (lost only when the
// server had no late cycle meanwhile).
uint64_t lossesAt(HMIDIOUT h, JackMidiProbe& probe, uint32_t rate) {
    probe.clear();
    const uint64_t undeliveredBefore = midiDiagnostics().undeliveredMessages;
    const uint64_t xrunsBefore = midiDiagnostics().jackXruns;
    const uint32_t count = rate / 2;
    const auto start = steady_clock::now();
    uint64_t refused = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const auto due = start + nanoseconds(uint64_t(i) * 1'000'000'000ull / rate);
        while (steady_clock::now() < due) {
        }
        if (midiOutShortMsg(h, 0xB0 | ((i & 0x7F) << 8) | (((i >> 7) & 0x7F) << 16)) != 0)
            ++refused;
    }
    const uint32_t accepted = count - uint32_t(refused);
    probe.waitForEvents(accepted, seconds(3));
    const uint64_t lost = accepted - std::min<uint64_t>(accepted, probe.events().size());
    const uint64_t counted = midiDiagnostics().undeliveredMessages - undeliveredBefore;
    if (refused + lost)
        std::printf(" [%llu refused, %llu lost (%llu counted), %llu xruns]",
                    (unsigned long long)refused, (unsigned long long)lost,
                    (unsigned long long)counted,
                    (unsigned long long)(midiDiagnostics().jackXruns - xrunsBefore));
    // Losses in a half second with late cycles are the machine's, not the output's.
    return refused + (midiDiagnostics().jackXruns == xrunsBefore ? lost : 0);
}

bool dropOnset(uint32_t period) {
    JackServerProcess server(privateServerName("bnch"), 48000, period);
    setenv("JACK_DEFAULT_SERVER", server.name().c_str(), 1);
    if (!server.start()) return false;
    JackMidiProbe probe("in", "bench-rate");
    if (!probe.open()) return false;
    const auto id = deviceOf(probe.portFullName());
    HMIDIOUT h = 0;
    if (!id || midiOutOpen(&h, *id, 0, 0, 0) != 0) return false;
    while (midiOutShortMsg(h, 0xF8) != 0)
        midiProcessEvents();
    probe.waitForEvents(1, seconds(3)); // the connection is in effect
    std::printf("%4u frames:", period);
    uint32_t onset = 0;
    for (uint32_t rate : {10'000u, 32'000u, 50'000u, 100'000u, 200'000u, 400'000u, 800'000u}) {
        const uint64_t losses = lossesAt(h, probe, rate);
        std::printf("  %uk/s: %llu", rate / 1000, (unsigned long long)losses);
        if (losses != 0 && onset == 0) onset = rate;
    }
    if (onset)
        std::printf("  -> drops begin at %u messages/s\n", onset);
    else
        std::printf("  -> no drops up to 800,000 messages/s\n");
    midiOutClose(h);
    probe.close();
    server.stop();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
    std::printf("== sends while the destination vanishes and returns\n");
    for (uint32_t period : {256u, 4096u})
        if (!reconnects(period, rounds)) {
            std::fprintf(stderr, "the JACK part at %u frames could not start\n", period);
            return 1;
        }
    std::printf("== refused or lost messages (of half a second) by rate\n");
    for (uint32_t period : {64u, 64u, 256u, 4096u})
        if (!dropOnset(period)) {
            std::fprintf(stderr, "the JACK part at %u frames could not start\n", period);
            return 1;
        }
    return 0;
}
