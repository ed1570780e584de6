// SPDX-License-Identifier: GPL-3.0-or-later
// The GUI thread's cost of one joystick event in the main window, on the real parts: a JACK
// server of its own (dummy driver) with a JACK client as the destination, the window on the
// offscreen platform. Prints
//   - the time per movement event handled by the window (translation, send, labels), with the
//     event loop run as often as a busy GUI thread runs it;
//   - a sustained run: a thread posts movement events at a fixed rate, the window handles them,
//     and the queue's length is sampled (it must not grow).
// Run: korvane_bench_window [events for the first figure, default 200000] [rate, default 200000]
#include "core/records.h"
#include "devices/joystick/joymessage.h"
#include "devices/joystick/joystick_service.h"
#include "devices/midi/midi_handle_output.h"
#include "devices/mmsystem.h"
#include "window_bench_rig.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// Counts the movement events the window has handled.
class Counter : public QObject {
public:
    std::atomic<uint64_t> handled{0};
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == JoyMessage::eventType()) handled.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
};

// A position that jumps between the two halves of both axes every event, so each event changes
// both values and sends two MIDI messages (a slow walk would repeat values and send less).
uint32_t positionOf(uint64_t i) {
    const uint16_t half = (i & 1) ? 0x8000 : 0;
    const auto x = static_cast<uint16_t>(half | ((i * 397) & 0x7FFF));
    const auto y = static_cast<uint16_t>(0xFFFF - (half | ((i * 211) & 0x7FFF)));
    return x | uint32_t{y} << 16;
}

} // namespace

int main(int argc, char** argv) {
    const uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 200000;
    const double rate = argc > 2 ? std::atof(argv[2]) : 200000.0;
    WindowBenchRig rig("korvane-bench-ui");
    if (!rig.ok()) return 1;
    korvane::test::JackMidiProbe& probe = rig.probe();

    int rc = 0;
    {
        QApplication app(argc, argv);
        TJoyCntrl* window = rig.openWindow("[Controllers]\r\n1=SLIDER Mod B 0 T 127 176 1 L\r\n"
                                           "2=SLIDER Bend B 0 T 16383 224 L H\r\n"
                                           "[Settings]\r\nResolution=10\r\nPeriod=10\r\n"
                                           "[HorisontalAxis]\r\nxStop=0\r\nxControllerID=0\r\n"
                                           "[VerticalAxis]\r\nyStop=0\r\nyControllerID=1\r\n");
        if (window == nullptr) return 1;
        TJoyCntrl& w = *window;
        // The definitions as the user picks them in the lists.
        for (int tag : {104, 204}) {
            QObject sender;
            sender.setProperty("Tag", tag);
            w.setControllers(&sender);
        }
        Counter counter;
        w.installEventFilter(&counter);

        // 1. Events handled back to back; the event loop runs every 64 events, as it does
        // between batches of posted events, so the label refresh is counted in.
        const uint64_t dropsAtStart = midiDiagnostics().droppedMessages;
        const auto t0 = Clock::now();
        for (uint64_t i = 0; i < count; ++i) {
            JoyMessage m(MM_JOY1MOVE, 0, positionOf(i));
            QApplication::sendEvent(&w, &m);
            if ((i & 63) == 0) QApplication::processEvents();
        }
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        std::printf(
            "window, movement event: %.2f us per event on the GUI thread (%llu events, "
            "each sending 2 MIDI messages, %llu messages dropped)\n",
            us / static_cast<double>(count), static_cast<unsigned long long>(count),
            static_cast<unsigned long long>(midiDiagnostics().droppedMessages - dropsAtStart));
        probe.clear();

        // 1b. The same while the destination takes every message: batches of 32 events, the
        // JACK ring left to drain between them (not timed).
        {
            const uint64_t dropsBefore = midiDiagnostics().droppedMessages;
            const uint64_t accepted = std::min<uint64_t>(count, 20000);
            const double perEvent = perEventAccepted(accepted, [&](uint64_t j) {
                JoyMessage m(MM_JOY1MOVE, 0, positionOf(j + 7));
                QApplication::sendEvent(&w, &m);
            });
            std::printf(
                "window, movement event, every send accepted: %.2f us per event on the "
                "GUI thread (%llu events, %llu messages dropped)\n",
                perEvent, static_cast<unsigned long long>(accepted),
                static_cast<unsigned long long>(midiDiagnostics().droppedMessages - dropsBefore));
            probe.clear();
        }

        // 2. Sustained: a thread posts at `rate` for 2 s; the queue is sampled every 100 ms.
        const uint64_t total = static_cast<uint64_t>(rate * 2.0);
        const uint64_t startHandled = counter.handled.load();
        const MidiDiagnostics before = midiDiagnostics();
        std::atomic<uint64_t> posted{0};
        std::thread producer([&] {
            const auto begin = Clock::now();
            for (uint64_t i = 0; i < total; ++i) {
                const auto due = begin + std::chrono::nanoseconds(static_cast<int64_t>(
                                             static_cast<double>(i) / rate * 1e9));
                while (Clock::now() < due) {
                }
                // Counted first, so the window can never have handled more than was posted.
                posted.fetch_add(1, std::memory_order_relaxed);
                QCoreApplication::postEvent(&w, new JoyMessage(MM_JOY1MOVE, 0, positionOf(i)));
            }
        });
        uint64_t maxQueue = 0, queueAtOneSecond = 0, queueAtEnd = 0;
        const auto begin = Clock::now();
        auto nextSample = begin + 100ms;
        while (counter.handled.load() - startHandled < total) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            if (Clock::now() >= nextSample) {
                const uint64_t handled = counter.handled.load() - startHandled;
                const uint64_t queue = posted.load() - handled;
                maxQueue = std::max(maxQueue, queue);
                if (nextSample - begin <= 1000ms) queueAtOneSecond = queue;
                if (posted.load() < total) queueAtEnd = queue;
                nextSample += 100ms;
            }
            if (Clock::now() - begin > 30s) break;
        }
        producer.join();
        const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        const uint64_t done = counter.handled.load() - startHandled;
        std::printf("window, sustained %.0f events/s for 2 s: handled %llu in %.2f s (%.0f/s), "
                    "queue: max %llu, at 1 s %llu, at the end of posting %llu\n",
                    rate, static_cast<unsigned long long>(done), seconds,
                    static_cast<double>(done) / seconds, static_cast<unsigned long long>(maxQueue),
                    static_cast<unsigned long long>(queueAtOneSecond),
                    static_cast<unsigned long long>(queueAtEnd));
        // What the destination got of that run: every message accepted is delivered or counted.
        const MidiDiagnostics d = midiDiagnostics();
        std::printf(
            "MIDI layer, sustained run: delivered %llu, dropped after refusals %llu, "
            "accepted but undelivered %llu, server xruns %llu\n",
            static_cast<unsigned long long>(d.deliveredMessages - before.deliveredMessages),
            static_cast<unsigned long long>(d.droppedMessages - before.droppedMessages),
            static_cast<unsigned long long>(d.undeliveredMessages - before.undeliveredMessages),
            static_cast<unsigned long long>(d.jackXruns - before.jackXruns));
        rig.closeWindow();
        rc = done == total ? 0 : 1;
    }
    joystickServicesShutdown();
    return rc;
}
