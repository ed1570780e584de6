#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds and runs the benchmarks; each prints its own figures. Run on a quiet machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" --test
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
cmake --build "$root/build" -j "$(nproc)" \
    --target korvane_bench_core korvane_bench_monitor korvane_bench_midi korvane_bench_midi_reconnect korvane_bench_joystick \
    korvane_bench_midi_gui_thread \
    korvane_bench_profile korvane_bench_synth korvane_bench_window korvane_bench_window_extra \
    korvane_bench_window_profile
echo "== translation (one movement event, one button event)"
"$root/build/bench/core/korvane_bench_core"
echo "== MIDI monitor: what its tap adds per message"
"$root/build/bench/core/korvane_bench_monitor"
echo "== MIDI: midiOutShortMsg to the bytes in a JACK client"
"$root/build/bench/devices/korvane_bench_midi"
echo "== MIDI: sends while destinations and the server restart; the rate at which drops begin"
"$root/build/bench/devices/korvane_bench_midi_reconnect"
echo "== MIDI: the GUI thread's time in each call into the layer while destinations and the server restart"
"$root/build/bench/devices/korvane_bench_midi_gui_thread"
echo "== joystick: latency to the GUI thread, CPU and wakeups"
SDL_JOYSTICK_DISABLE_UDEV=1 "$root/build/bench/devices/korvane_bench_joystick"
echo "== profile: the reads of a start-up (default and 50 MB profile) and a save"
"$root/build/bench/settings/korvane_bench_profile"
echo "== synth: note-on to sound on JACK, memory, CPU"
"$root/build/bench/devices/korvane_bench_synth"
echo "== window: GUI-thread time per joystick event, sustained event rate"
"$root/build/bench/ui/korvane_bench_window"
echo "== window: GUI-thread time per event of a gamepad's further axes and buttons"
"$root/build/bench/ui/korvane_bench_window_extra"
echo "== window: start and close on a default, a 1 MB and a 50 MB profile"
"$root/build/bench/ui/korvane_bench_window_profile"
echo "== start-up beside a minimal Qt window: first frame and whole run, with and without JACK"
cmake --build "$root/build" -j "$(nproc)" \
    --target korvane korvane_first_frame_driver korvane_bench_minimal_window
"$root/bench/ui/startup_compare.sh" "$root/build" 20
"$root/bench/ui/startup_compare.sh" "$root/build" --no-jack 20
