// SPDX-License-Identifier: GPL-3.0-or-later
// Joystick capture figures on an SDL virtual joystick: the latency from a change of the stick to
// the message handled on the receiver's thread, and the CPU time and wakeups of a still stick.
// Run: korvane_bench_joystick [seconds for each idle figure, default 10]
#include "devices/joystick/joymessage.h"
#include "devices/joystick/joystick_service.h"
#include "devices/mmsystem.h"
#include "virtual_joystick.h"

#include <QCoreApplication>
#include <QObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <sys/resource.h>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

class Receiver : public QObject {
public:
    std::atomic<uint64_t> count{0};
    std::atomic<int64_t> lastNs{0};
    std::mutex mutex;
    std::condition_variable handled;

    bool waitPast(uint64_t before) {
        std::unique_lock lock(mutex);
        return handled.wait_for(lock, 2s, [&] { return count.load() != before; });
    }

    bool event(QEvent* e) override {
        if (e->type() != JoyMessage::eventType()) return QObject::event(e);
        lastNs = Clock::now().time_since_epoch() / 1ns;
        static_cast<JoyMessage*>(e)->Result = 0;
        {
            std::lock_guard lock(mutex);
            count.fetch_add(1);
        }
        handled.notify_all();
        return true;
    }
};

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Latency in microseconds of `samples` changes made by `change(i)`, each `gap` (plus up to 3 ms at
// random, so that changes fall anywhere in the pump's beat) after the previous one was handled.
template <class Change>
std::vector<double> measure(Receiver& r, int samples, Clock::duration gap, Change change) {
    std::vector<double> us;
    std::mt19937 random(7);
    for (int i = 0; i < samples; ++i) {
        std::this_thread::sleep_for(gap + std::chrono::microseconds(random() % 3000));
        const uint64_t before = r.count.load();
        const int64_t t0 = Clock::now().time_since_epoch() / 1ns;
        change(i);
        const auto deadline = Clock::now() + 2s;
        while (r.count.load() == before && Clock::now() < deadline)
            std::this_thread::yield();
        if (r.count.load() == before) {
            std::printf("  sample %d: no message within 2 s\n", i);
            continue;
        }
        us.push_back((r.lastNs.load() - t0) / 1000.0);
    }
    return us;
}

void report(const char* what, std::vector<double> us) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    auto at = [&](double q) { return us[std::min(us.size() - 1, size_t(q * us.size()))]; };
    std::printf("%-58s n=%zu  p50 %7.1f us  p99 %7.1f us  max %7.1f us\n", what, us.size(),
                at(0.50), at(0.99), us.back());
}

void idle(const char* what, double seconds) {
    const uint64_t w0 = joystickServiceState().wakeups;
    const double c0 = cpuSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double cpu = cpuSeconds() - c0;
    const uint64_t w1 = joystickServiceState().wakeups;
    // The two state queries wake the joystick thread once each; they are not counted.
    const uint64_t woke = w1 - w0 - 1;
    std::printf("%-58s %.0f s: CPU %.3f s (%.2f %%), joystick thread wakeups %llu (%.0f/s)\n", what,
                seconds, cpu, 100 * cpu / seconds, (unsigned long long)woke, woke / seconds);
}

void run(Receiver& r, double idleSeconds) {
    VirtualJoystick stick;
    if (joySetCapture(&r, 0, 10, true) != MMSYSERR_NOERROR) {
        std::printf("capture failed\n");
        return;
    }
    joySetThreshold(0, 10);
    const auto state = joystickServiceState();
    std::printf("virtual joystick: device node %s, pump interval %u us\n",
                state.wakesOnDevice ? "yes" : "no", state.pumpIntervalUs);

    bool pressed = false;
    auto toggle = [&](int) { stick.setButton(0, pressed = !pressed); };
    auto far = [&](int i) { stick.setAxis(0, i % 2 ? 20000 : -20000); };

    report("button, change processed at once (mailbox wake)", measure(r, 2000, 1ms, toggle));
    // Period 10 ms: 15 ms of rest makes every move the first after a quiet spell.
    report("first move after rest, processed at once (mailbox wake)", measure(r, 1000, 15ms, far));
    stick.setLeaveToPump(true);
    report("button, left to the pump", measure(r, 2000, 1ms, toggle));
    report("first move after rest, left to the pump", measure(r, 1000, 15ms, far));
    stick.setLeaveToPump(false);

    idle("captured, still stick (virtual: pumped)", idleSeconds);
    joyReleaseCapture(0);
    idle("not captured", idleSeconds);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double idleSeconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    Receiver r;
    std::thread driver([&] {
        run(r, idleSeconds);
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    driver.join();
    joystickServicesShutdown();
    return 0;
}
