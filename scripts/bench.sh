#!/usr/bin/env bash
# Builds and runs the benchmarks; each prints its own figures. Run on a quiet machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" -j "$(nproc)" \
    --target korvane_bench_core korvane_bench_midi korvane_bench_joystick korvane_bench_window
echo "== translation (one movement event, one button event)"
"$root/build/bench/core/korvane_bench_core"
echo "== MIDI: midiOutShortMsg to the bytes in a JACK client"
"$root/build/bench/devices/korvane_bench_midi"
echo "== joystick: latency to the GUI thread, CPU and wakeups"
SDL_JOYSTICK_DISABLE_UDEV=1 "$root/build/bench/devices/korvane_bench_joystick"
echo "== window: GUI-thread time per joystick event, sustained event rate"
"$root/build/bench/ui/korvane_bench_window"
