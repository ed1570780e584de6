// SPDX-License-Identifier: GPL-3.0-or-later
// How long the GUI thread spends in each call into the MIDI layer while the chosen destination
// leaves and returns, and once while the server restarts, at 256 and 4096 frames per period: the
// event handling (midiProcessEvents, with the remembered output's handler taking the list again
// inside it), the sends between them, and apart from those the choice and the close. Side by side,
// the anchor: what a reconnect did on the GUI thread before the JACK session's worker took it
// (anchorConnects). Each period runs on a jackd of its own (dummy driver, 48 kHz), named
// korvane-bench-256 and korvane-bench-4096.
//   korvane_bench_midi_gui_thread [rounds]
#include "devices/midi/midi_layer.h"
#include "devices/midi/remembered_output.h"
#include "devices/mmsystem.h"
#include "jack_midi_probe.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

using namespace korvane::test;
using namespace std::chrono;

namespace {

struct Figures {
    std::vector<double> ms;
    void add(steady_clock::duration d) { ms.push_back(duration<double, std::milli>(d).count()); }
    double at(double p) const {
        if (ms.empty()) return 0;
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
    }
    void print(const char* what) const {
        std::printf("  %-44s %7zu calls  median %8.3f ms  max %8.3f ms\n", what, ms.size(), at(0.5),
                    at(1.0));
    }
};

template <typename F> steady_clock::duration timed(F&& f) {
    const auto t0 = steady_clock::now();
    f();
    return steady_clock::now() - t0;
}

// Waits for the layer's descriptors (at most 1 ms), as the GUI thread's event loop does.
void waitForWake() {
    std::vector<pollfd> fds;
    for (int fd : midiEventDescriptors())
        fds.push_back({fd, POLLIN, 0});
    poll(fds.data(), fds.size(), 1);
}

// The anchor: what the reconnect did on the GUI thread before, on a client of the bench's own,
// `rounds` times while the destination returns: the connect, then the question whether the
// connection stands (libjack sleeps there for a period and a tenth while a change of the graph
// is pending; the reconnect asked it up to three times).
Figures anchorConnects(JackMidiProbe& probe, steady_clock::duration away, int rounds) {
    Figures f;
    jack_client_t* client = jack_client_open("bench-anchor", JackNoStartServer, nullptr);
    if (client == nullptr) return f;
    jack_port_t* own =
        jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (own != nullptr && jack_activate(client) == 0)
        for (int i = 0; i < rounds; ++i) {
            probe.close();
            std::this_thread::sleep_for(away);
            probe.open();
            const std::string to = probe.portFullName();
            f.add(timed([&] {
                jack_connect(client, jack_port_name(own), to.c_str());
                jack_port_connected_to(own, to.c_str());
            }));
        }
    jack_client_close(client);
    return f;
}

bool run(uint32_t period, int rounds) {
    JackServerProcess server("korvane-bench-" + std::to_string(period), 48000, period);
    setenv("JACK_DEFAULT_SERVER", server.name().c_str(), 1);
    if (!server.start()) return false;
    JackMidiProbe probe("in", "bench-dest");
    if (!probe.open()) return false;

    Figures events, sends, choose, close;
    std::atomic<int> told{0};
    RememberedOutput output;
    output.start([&](const RememberedOutput::Event&) { ++told; });
    const std::string name = probe.portFullName();
    const auto listed = [&] {
        for (const auto& e : output.destinations())
            if (e.name == name) return true;
        return false;
    };
    const auto seenBy = steady_clock::now() + seconds(10);
    while (!listed() && steady_clock::now() < seenBy) {
        waitForWake();
        midiProcessEvents();
    }
    MMRESULT chosen = MMSYSERR_ERROR;
    choose.add(timed([&] { chosen = output.choose(name); }));
    if (chosen != MMSYSERR_NOERROR) return false;

    // Long enough for a connect and the settling cycles at the longest period.
    const auto period_ = microseconds(uint64_t{period} * 1000000 / 48000);
    const auto away = std::max<steady_clock::duration>(milliseconds(150), 3 * period_);
    const auto patience = duration_cast<milliseconds>(seconds(3) + 8 * period_);
    std::atomic<bool> done{false};
    std::vector<double> reconnectMs;
    int reconnected = 0;
    bool serverBack = false;
    double serverReconnectMs = -1;
    std::thread churn([&] {
        probe.waitForEvents(1, patience); // the first connection is in effect
        for (int i = 0; i < rounds; ++i) {
            probe.close();
            std::this_thread::sleep_for(away);
            probe.open();
            probe.clear();
            const auto back = steady_clock::now();
            if (probe.waitForEvents(1, patience)) {
                ++reconnected;
                reconnectMs.push_back(
                    duration<double, std::milli>(probe.events().front().received - back).count());
            }
        }
        // And once the server itself: the layer opens a new session and its port again.
        probe.close();
        server.stop();
        serverBack = server.start() && probe.open();
        probe.clear();
        const auto back = steady_clock::now();
        if (serverBack &&
            probe.waitForEvents(1, duration_cast<milliseconds>(patience + seconds(2))))
            serverReconnectMs =
                duration<double, std::milli>(probe.events().front().received - back).count();
        done = true;
    });
    for (uint32_t i = 0; !done; ++i) {
        waitForWake();
        events.add(timed([] { midiProcessEvents(); }));
        const HMIDIOUT h = output.handle();
        sends.add(timed([&] { midiOutShortMsg(h, 0xB0 | ((i & 0x7F) << 8) | (2u << 16)); }));
    }
    churn.join();
    close.add(timed([&] { output.close(); }));
    const Figures anchor = anchorConnects(probe, away, rounds);

    std::printf("%u frames (%.1f ms a period), destination left and returned %d times, %d "
                "reconnected (first message arrived), then the server restarted (%s); %d events "
                "told:\n",
                period, duration<double, std::milli>(period_).count(), rounds, reconnected,
                !serverBack             ? "it did not come back"
                : serverReconnectMs < 0 ? "not reconnected"
                                        : "reconnected",
                told.load());
    Figures all;
    all.ms = events.ms;
    all.ms.insert(all.ms.end(), sends.ms.begin(), sends.ms.end());
    events.print("midiProcessEvents (reconnects inside)");
    sends.print("midiOutShortMsg");
    all.print("every call above");
    anchor.print("anchor: connect + one question, this thread");
    choose.print("choosing the output (open, connect)");
    close.print("closing it (reset, delivery, close)");
    if (!reconnectMs.empty()) {
        Figures r;
        r.ms = reconnectMs;
        std::printf("  return to first message arrived: median %.1f ms, max %.1f ms\n", r.at(0.5),
                    r.at(1.0));
    }
    if (serverReconnectMs >= 0)
        std::printf("  server back to first message arrived: %.1f ms\n", serverReconnectMs);
    probe.close();
    server.stop();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
    for (uint32_t period : {256u, 4096u})
        if (!run(period, rounds)) {
            std::fprintf(stderr, "the JACK part at %u frames could not start\n", period);
            return 1;
        }
    return 0;
}
