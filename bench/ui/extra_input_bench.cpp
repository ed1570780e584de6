// SPDX-License-Identifier: GPL-3.0-or-later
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
#include "devices/joystick/joymessage.h"
#include "devices/joystick/joystick_service.h"
#include "devices/midi/midi_handle_output.h"
#include "devices/mmsystem.h"
#include "ui/workshop.h"
#include "window_bench_rig.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 20000;
    WindowBenchRig rig("korvane-bench-extra");
    if (!rig.ok()) return 1;
    korvane::test::JackMidiProbe& probe = rig.probe();

    int rc = 0;
    {
        QApplication app(argc, argv);
        TJoyCntrl* window = rig.openWindow(
            "[Controllers]\r\n1=SLIDER Mod B 0 T 127 176 1 L\r\n"
            "2=SLIDER Bend B 0 T 16383 224 L H\r\n3=BUTTON Note B 128 T 144 0 60 100\r\n"
            "[Settings]\r\nMapping=fine\r\n"
            "[Axis3]\r\nControllerID=0\r\n[Axis4]\r\nControllerID=1\r\n"
            "[Axis5]\r\nControllerID=0\r\nChannel=2\r\n[Axis6]\r\nControllerID=1\r\n"
            "Channel=2\r\n[Button5]\r\nControllerID=0\r\n");
        if (window == nullptr) return 1;
        TJoyCntrl& w = *window;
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
                        how, perEventAccepted(count, axes));
            probe.clear();
            std::printf("window, a further button down or up (1 MIDI message), %s: %.2f us per "
                        "event\n",
                        how, perEventAccepted(count, button));
            probe.clear();
        }
        std::printf(
            "MIDI layer: dropped %llu\n",
            static_cast<unsigned long long>(midiDiagnostics().droppedMessages - dropsBefore));
        rig.closeWindow();
    }
    joystickServicesShutdown();
    return rc;
}
