// SPDX-License-Identifier: GPL-3.0-or-later
// What the main window's benchmarks share, on the real parts: a JACK server of their own (dummy
// driver) with a JACK client as the destination, and the window on the offscreen platform playing
// to it from a profile the benchmark writes.
#pragma once

#include "jack_midi_probe.h"
#include "ui/joycntrl.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

class WindowBenchRig {
public:
    // Before the application object: the platform, the server `name`-PID and the destination.
    explicit WindowBenchRig(const std::string& name)
        : server_(korvane::test::privateServerName("bnch")), probe_("in", name + "-probe") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("SDL_JOYSTICK_DISABLE_UDEV", "1");
        setenv("JACK_DEFAULT_SERVER", server_.name().c_str(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        if (!server_.start())
            std::fprintf(stderr, "jackd did not start\n");
        else if (!probe_.open())
            std::fprintf(stderr, "the destination could not be made\n");
        else
            ok_ = true;
    }

    bool ok() const { return ok_; }
    korvane::test::JackMidiProbe& probe() { return probe_; }

    // With the application object: the window on a profile of `profile`'s bytes, shown, its
    // output the destination. nullptr, with a line on stderr, when that fails. The window must
    // go (closeWindow) before the application object does.
    TJoyCntrl* openWindow(const char* profile) {
        const QString ini = dir_.filePath(QStringLiteral("korvane.ini"));
        QFile f(ini);
        if (!f.open(QIODevice::WriteOnly)) return nullptr;
        f.write(profile);
        f.close();
        window_ = std::make_unique<TJoyCntrl>(ini.toStdString());
        window_->show();
        window_->selectOutput(window_->outputEntry(QString::fromStdString(probe_.portFullName())));
        if (window_->hMidiOut() != 0) return window_.get();
        std::fprintf(stderr, "the destination could not be opened\n");
        window_.reset(); // before the application object goes
        return nullptr;
    }
    // Closes the window as its user would, and ends it (before the application object goes).
    void closeWindow() {
        if (window_) window_->close();
        window_.reset();
    }

private:
    korvane::test::JackServerProcess server_;
    korvane::test::JackMidiProbe probe_;
    bool ok_ = false;
    QTemporaryDir dir_;
    std::unique_ptr<TJoyCntrl> window_;
};

// The GUI thread's time per event while the destination takes every message: events go in
// batches of 32 with the JACK ring left to drain between them (not timed); the event loop's run
// after each batch (a due refresh of the labels or live values) is counted in.
inline double perEventAccepted(uint64_t count, const std::function<void(uint64_t)>& send) {
    using Clock = std::chrono::steady_clock;
    std::chrono::nanoseconds handling{0};
    for (uint64_t i = 0; i < count; i += 32) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        const auto b = Clock::now();
        for (uint64_t j = i; j < i + 32; ++j)
            send(j);
        QApplication::processEvents();
        handling += Clock::now() - b;
    }
    return std::chrono::duration<double, std::micro>(handling).count() / static_cast<double>(count);
}
