// The GUI thread's cost of one event of a gamepad's further inputs in the main window, on the
// real parts: a JACK server of its own (dummy driver) with a JACK client as the destination, the
// window on the offscreen platform. Prints the time per event for
//   - four further axes moving in one message, each sending (4 MIDI messages);
//   - a further button going down or up (1 MIDI message);
// each with the More inputs window closed and open (its live values at screen rate counted in).
// Events go in batches of 32 with the JACK ring left to drain between them (not timed), so every
// send is accepted.
// Run: korvane_bench_window_extra [events per figure, default 20000]
#include "core/extra_inputs.h"
#include "core/records.h"
#include "devices/joymessage.h"
#include "devices/joystick_service.h"
#include "devices/mmsystem.h"
#include "jack_midi_probe.h"
#include "ui/joycntrl.h"
#include "ui/workshop.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include <unistd.h>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

double perEvent(uint64_t count, const std::function<void(uint64_t)>& send) {
    std::chrono::nanoseconds handling{0};
    for (uint64_t i = 0; i < count; i += 32) {
        QApplication::processEvents();
        std::this_thread::sleep_for(15ms);
        const auto b = Clock::now();
        for (uint64_t j = i; j < i + 32; ++j)
            send(j);
        QApplication::processEvents(); // a due refresh of the live values is counted in
        handling += Clock::now() - b;
    }
    return std::chrono::duration<double, std::micro>(handling).count() / static_cast<double>(count);
}

} // namespace

int main(int argc, char** argv) {
    const uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 20000;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SDL_JOYSTICK_DISABLE_UDEV", "1");
    korvane::test::JackServerProcess server("korvane-bench-extra-" + std::to_string(getpid()));
    setenv("JACK_DEFAULT_SERVER", server.name().c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    if (!server.start()) {
        std::fprintf(stderr, "jackd did not start\n");
        return 1;
    }
    korvane::test::JackMidiProbe probe("in", "bench-extra-probe");
    if (!probe.open()) {
        std::fprintf(stderr, "the destination could not be made\n");
        return 1;
    }

    int rc = 0;
    {
        QApplication app(argc, argv);
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("korvane.ini"));
        QFile f(ini);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write("[Controllers]\r\n1=SLIDER Mod B 0 T 127 176 1 L\r\n"
                "2=SLIDER Bend B 0 T 16383 224 L H\r\n3=BUTTON Note B 128 T 144 0 60 100\r\n"
                "[Settings]\r\nMapping=fine\r\n"
                "[Axis3]\r\nControllerID=0\r\n[Axis4]\r\nControllerID=1\r\n"
                "[Axis5]\r\nControllerID=0\r\nChannel=2\r\n[Axis6]\r\nControllerID=1\r\n"
                "Channel=2\r\n[Button5]\r\nControllerID=0\r\n");
        f.close();

        TJoyCntrl w(ini.toStdString());
        w.show();
        const int entry = w.OutPuts->findText(QString::fromStdString(probe.portFullName()));
        w.selectOutput(entry);
        if (w.hMidiOut == 0) {
            std::fprintf(stderr, "the destination could not be opened\n");
            return 1;
        }
        // What the start switch copies.
        selectExtraDefinitions(Globals);

        auto axes = [&](uint64_t i) {
            JoyMessage m(MM_JOY1AXESMOVE, 0, 0);
            m.AxisCount = 4;
            for (int a = 0; a < 4; ++a)
                m.Axes[a] = {static_cast<uint16_t>(2 + a),
                             static_cast<uint16_t>((i * (397 + 64 * a)) & 0xFFFF)};
            QApplication::sendEvent(&w, &m);
        };
        auto button = [&](uint64_t i) {
            JoyMessage m((i & 1) ? MM_JOY1INPUTUP : MM_JOY1INPUTDOWN, 0, 0);
            m.Input = buttonInput(4);
            QApplication::sendEvent(&w, &m);
        };
        const uint64_t dropsBefore = midiDiagnostics().droppedMessages;
        for (const bool open : {false, true}) {
            if (open) w.workshop()->showMoreInputs();
            const char* how = open ? "More inputs open" : "More inputs closed";
            std::printf("window, four further axes in one event (4 MIDI messages), %s: %.2f us "
                        "per event\n",
                        how, perEvent(count, axes));
            probe.clear();
            std::printf("window, a further button down or up (1 MIDI message), %s: %.2f us per "
                        "event\n",
                        how, perEvent(count, button));
            probe.clear();
        }
        std::printf(
            "MIDI layer: dropped %llu\n",
            static_cast<unsigned long long>(midiDiagnostics().droppedMessages - dropsBefore));
        w.close();
    }
    joystickServicesShutdown();
    return rc;
}
