// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in synth: note-on through midiOutShortMsg to the first non-silent sample on the
// synth's ports of our one JACK client (a server of its own, dummy driver, 48 kHz, 256 frames),
// the memory the soundfont adds, and the CPU it takes idle and with ten notes held. Prints its
// figures.
#include "devices/midi/midi_handle_output.h"
#include "devices/midi/midi_layer.h"
#include "devices/synth/synth_engine.h"
#include "devices/synth/synth_output.h"
#include "jack_audio_probe.h"
#include "jack_midi_probe.h"
#include "saved_output.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace korvane::test;
using namespace std::chrono;

namespace {

// The kernel gives VmRSS in kB, so a line with 204800 kB returns 200.0. atof skips the blanks
// after the colon and stops at the unit. Without such a line the result is 0.
double rssMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// User plus system time of all threads of this process since it began, so only the difference of
// two calls is meaningful. Child processes are not counted in RUSAGE_SELF.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * double(v.size())))];
}

// A program change on the first channel (status 0xC0) to program 16, an organ in General MIDI: its
// notes sustain while held, so the load does not fade during a measurement.
constexpr uint32_t kOrgan = 0x10C0;

// Ten notes a minor third apart, 48 to 75. The status is in the low byte, then note, then
// velocity: the second note-on is 0x643390 (note 51, velocity 100).
void heldNotes(SynthOutput& synth, bool on) {
    for (int i = 0; i < 10; ++i)
        synth.send((on ? 0x90u : 0x80u) | uint32_t(48 + 3 * i) << 8 | (on ? 100u : 0u) << 16);
}

// CPU of rendering alone, as a share of one core: `periods` periods of 256 frames at 48 kHz.
double renderShare(SynthOutput& synth, int periods) {
    std::vector<float> l(256), r(256);
    const auto t0 = steady_clock::now();
    for (int i = 0; i < periods; ++i)
        synth.process(256, l.data(), r.data());
    const double spent = duration<double>(steady_clock::now() - t0).count();
    // Time spent over the duration of the audio made: 4000 periods are 21.33 s of sound, so
    // rendering them in 0.2133 s gives 1 %.
    return 100.0 * spent / (periods * 256.0 / 48000.0);
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 300;

    // Rendering cost, with the audio rendered here.
    {
        SynthOptions options;
        options.externalAudio = true;
        SynthOutput synth(options);
        // Read before open, so that the difference printed below takes in the soundfont and what
        // the first rendering touches.
        const double before = rssMiB();
        const auto t0 = steady_clock::now();
        const MMRESULT opened = synth.open();
        const double openMs = duration<double, std::milli>(steady_clock::now() - t0).count();
        if (opened != 0 || !synth.engine()->waitLoaded(30000)) {
            std::fprintf(stderr, "the synth did not open: %s\n", synth.errorText().c_str());
            return 1;
        }
        const double loadMs = duration<double, std::milli>(steady_clock::now() - t0).count();
        // A warm-up with notes, then about a second of rendering after the reset, so that neither
        // first-use costs nor the notes' release tails count in the idle figure.
        synth.send(kOrgan);
        heldNotes(synth, true);
        renderShare(synth, 200);
        heldNotes(synth, false);
        synth.reset();
        renderShare(synth, 200);
        std::printf("soundfont            %s\n", synth.engine()->soundFont().c_str());
        std::printf("open call            %.1f ms; soundfont loaded %.0f ms after it began, in the "
                    "background\n",
                    openMs, loadMs);
        std::printf("RSS added            %.1f MiB\n", rssMiB() - before);
        std::printf("render idle          %.2f %% of one core\n", renderShare(synth, 4000));
        synth.send(kOrgan);
        heldNotes(synth, true);
        std::printf("render 10 notes      %.2f %% of one core\n", renderShare(synth, 4000));
        synth.close();
    }

    JackServerProcess server(privateServerName("bnch"));
    // Must come before any JACK client opens here: libjack takes its default server name from this
    // variable, and both the ear and the synth have to reach the private server.
    setenv("JACK_DEFAULT_SERVER", server.name().c_str(), 1);
    if (!server.start()) {
        std::fprintf(stderr, "jackd did not start\n");
        return 1;
    }
    JackAudioProbe ear("bench-ear");
    if (!ear.open()) {
        std::fprintf(stderr, "the test's JACK client did not open\n");
        return 1;
    }
    HMIDIOUT out = 0;
    midiOutGetNumDevs();
    const auto synthId = findSavedOutput("Korvane synth");
    const auto openStart = steady_clock::now();
    if (!synthId || midiOutOpen(&out, *synthId, 0, 0, 0) != 0) {
        std::fprintf(stderr, "cannot open the Korvane synth\n");
        return 1;
    }
    const double openMs = duration<double, std::milli>(steady_clock::now() - openStart).count();
    ear.connectFrom("Korvane:synth_out_L", "Korvane:synth_out_R");
    const auto send = [&](uint32_t m) { midiOutShortMsg(out, m); };
    // The soundfont loads at the first open: the first note waits for it, then goes.
    send(kOrgan);
    // Note 60 at velocity 100. Hearing it shows that the soundfont is loaded and the ports are
    // connected before any latency is measured.
    send(0x643C90);
    if (!ear.waitFor([](const AudioPeriod& p) { return p.firstLoud >= 0; }, seconds(30))) {
        std::fprintf(stderr, "the synth is not heard\n");
        return 1;
    }
    const double period = ear.bufferSize();

    // The fixed seed repeats the same pauses in every run. Their spread exceeds one period (5.33
    // ms), so notes are sent at varying points within it.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pause(500, 7000); // microseconds
    std::vector<double> latencyFrames, sendUs;
    for (int i = 0; i < count; ++i) {
        midiOutReset(out);
        const uint32_t resetAt = ear.frameNow();
        if (!ear.waitFor(
                [&](const AudioPeriod& p) {
                    // Only a period that began at or after the reset counts; an older silent one
                    // would prove nothing about the note just stopped.
                    return framesBetween(resetAt, p.frame) >= 0 && p.firstLoud < 0;
                },
                seconds(2))) {
            std::fprintf(stderr, "no silence after reset %d\n", i);
            return 1;
        }
        std::this_thread::sleep_for(microseconds(pause(rng)));
        // Taken before the send, so the latency includes the call itself.
        const uint32_t sentAt = ear.frameNow();
        const auto t0 = steady_clock::now();
        send(0x90u | uint32_t(60 + i % 12) << 8 | 100u << 16);
        sendUs.push_back(duration<double, std::micro>(steady_clock::now() - t0).count());
        const auto loud = ear.waitFor(
            [&](const AudioPeriod& p) {
                // Skips periods that ended before the send: with sentAt 1000, one from 512 to 768
                // is refused, one from 768 to 1024 is accepted.
                return p.firstLoud >= 0 && framesBetween(sentAt, p.frame + p.frames) > 0;
            },
            seconds(2));
        if (!loud) {
            std::fprintf(stderr, "note %d not heard\n", i);
            return 1;
        }
        // For example, sent at 1000 and first loud at sample 20 of the period starting at 1280:
        // 300 frames, or 1.17 periods of 256.
        latencyFrames.push_back(double(framesBetween(sentAt, loud->frame + loud->firstLoud)));
    }
    std::printf("midiOutOpen on JACK  %.1f ms (ports on our client, connections)\n", openMs);
    std::printf("note-on to sound     p50 %.0f  p99 %.0f  max %.0f frames = p99 %.2f periods "
                "of %.0f (%d notes)\n",
                percentile(latencyFrames, 0.5), percentile(latencyFrames, 0.99),
                percentile(latencyFrames, 1.0), percentile(latencyFrames, 0.99) / period, period,
                count);
    std::printf("midiOutShortMsg call p50 %.2f  p99 %.2f us\n", percentile(sendUs, 0.5),
                percentile(sendUs, 0.99));

    // The whole process (the synth on our one client, and the test's ear) on the dummy server,
    // over 3 s each.
    const auto cpuOver = [&] {
        // This thread sleeps meanwhile, so the figure is the work of the others. Dividing by the
        // measured time, not by 3 s, allows for a late wake-up.
        const double c0 = cpuSeconds();
        const auto t0 = steady_clock::now();
        std::this_thread::sleep_for(seconds(3));
        return 100.0 * (cpuSeconds() - c0) / duration<double>(steady_clock::now() - t0).count();
    };
    // Stops the last latency note, which would otherwise sound into the idle figure.
    midiOutReset(out);
    std::printf("process CPU idle     %.2f %% of one core\n", cpuOver());
    send(kOrgan);
    for (int i = 0; i < 10; ++i)
        send(0x90u | uint32_t(48 + 3 * i) << 8 | 100u << 16);
    std::printf("process CPU 10 notes %.2f %% of one core\n", cpuOver());
    midiOutReset(out);
    std::printf("undelivered messages %llu\n",
                static_cast<unsigned long long>(midiDiagnostics().undeliveredMessages));
    midiOutClose(out);
    return 0;
}
