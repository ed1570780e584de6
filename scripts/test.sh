#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Korvane twice (normal, and with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test. The JACK dummy server and Xvfb that the
# tests need are started and stopped by the tests themselves.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" --test
jobs=$(nproc)

echo "== build (RelWithDebInfo)"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
cmake --build "$root/build" -j "$jobs"
echo "== tests"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs" --timeout 300
echo "== the JACK tests again, on PipeWire's JACK (private D-Bus session and runtime directory)"
"$root/tests/support/pipewire_session.sh" \
    ctest --test-dir "$root/build" --output-on-failure -L jack --timeout 300

echo "== the README's commands on a bare Debian root with only git and sudo (needs root)"
KORVANE_CLEAN_BUILD=1 ctest --test-dir "$root/build" --verbose -L clean_build --timeout 3600

echo "== build (AddressSanitizer, UndefinedBehaviorSanitizer)"
cmake -S "$root" -B "$root/build-sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DKORVANE_SANITIZE=ON -DKORVANE_BUILD_UI=ON -DKORVANE_BENCH=OFF -DBUILD_TESTING=ON
cmake --build "$root/build-sanitize" -j "$jobs"
echo "== tests under the sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$root/build-sanitize" --output-on-failure -j "$jobs" --timeout 600 -LE gui
# The window, the real program and the end-to-end tests: every memory and undefined-behaviour
# fault fails them; leaks are not counted here, as Qt, fontconfig and the X libraries keep
# allocations for the life of the process.
echo "== window and end-to-end tests under the sanitizers"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$root/build-sanitize" --output-on-failure -j "$jobs" --timeout 600 -L gui -LE soak
