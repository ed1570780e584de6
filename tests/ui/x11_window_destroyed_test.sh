#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program's window destroyed from outside (XDestroyWindow, as xdotool windowclose does) on a
# private Xvfb server: the program ends as on a close, exit status 0, its settings saved. Before
# that, On Top, which makes a new X window for the program's window and destroys the old one,
# ends nothing: the program runs on in its new window, and that one is the one watched.
#
#   x11_window_destroyed_test.sh KORVANE PROBE
set -uo pipefail

korvane=$1 probe=$2
skip=77

fail() { echo "FAIL: $*" >&2; exit 1; }
. "$(dirname "$0")/../support/x11_session.sh"

require_tools Xvfb xdotool

work=$(mktemp -d)
xvfb_pid= app_pid=
cleanup() {
    end_processes "$app_pid" "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT
start_xvfb

# A resolution below the spin control's least: the window keeps 10, which the close saves.
printf '[Controllers]\r\n1=SLIDER Modulation B 0 T 127 176 1 L\r\n[Settings]\r\nResolution=5\r\n' \
    >"$work/korvane.ini"
env -u QT_QPA_PLATFORM QT_QPA_PLATFORM=xcb JACK_NO_START_SERVER=1 XDG_RUNTIME_DIR="$work" \
    "$korvane" --profile "$work/korvane.ini" >"$work/korvane.log" 2>&1 &
app_pid=$!

found=$("$probe" find Korvane 60) || fail "no window: $(cat "$work/korvane.log")"
read -r window _ <<<"$found"
xdotool mousemove --window "$window" 404 204 click 1 # On Top
# The window is mapped again under a new X window.
for ((i = 0; i < 300; i++)); do
    found=$("$probe" find Korvane 0 2>/dev/null) && [ "${found%% *}" != "$window" ] && break
    kill -0 "$app_pid" 2>/dev/null || fail "On Top ended the program: $(cat "$work/korvane.log")"
    sleep 0.1
done
read -r window _ <<<"$found"
kill -0 "$app_pid" 2>/dev/null || fail "On Top ended the program: $(cat "$work/korvane.log")"
"$probe" destroy "$window" || fail "the window could not be destroyed"
timeout 30 tail --pid="$app_pid" -f /dev/null
kill -0 "$app_pid" 2>/dev/null && fail "the program runs on without its window"
wait "$app_pid"
status=$?
app_pid=
[ "$status" = 0 ] || fail "exit status $status: $(cat "$work/korvane.log")"
grep -q '^Resolution=10' "$work/korvane.ini" || fail "not saved: $(cat "$work/korvane.ini")"
echo "PASS"
