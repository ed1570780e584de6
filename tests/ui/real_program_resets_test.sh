#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The reset of an output (Sustain off and All Notes Off on the 16 channels, 32 messages), seen
# from outside: the real program on a private Xvfb server and a JACK server of its own (dummy
# driver), two destinations recording with jack_midi_dump -a. Each output left gets its reset
# exactly once, all 32 in one cycle, when it is left and not before; nothing arrives after it:
#   an output picked (nothing yet), another picked (the first is reset), the first again (the
#   second is reset), None (the first), the first once more and the window closed (the first),
#   the program started again on it and SIGTERM (the first).
# jack_midi_dump's own frame times say the cycle.
#
#   real_program_resets_test.sh KORVANE PROBE
set -uo pipefail

korvane=$1 probe=$2
skip=77
fail() {
    echo "FAIL: $*" >&2
    for f in "$work"/dest-*.log "$work/korvane.log"; do
        [ -f "$f" ] && echo "--- $f" >&2 && cat "$f" >&2
    done
    echo "--- connections: $(jack_lsp -c 2>&1 | tr '\n' ' ')" >&2
    exit 1
}
. "$(dirname "$0")/../support/x11_session.sh"
. "$(dirname "$0")/../support/jack_session.sh"
require_tools Xvfb xdotool jackd jack_wait jack_lsp jack_midi_dump stdbuf

work=$(mktemp -d)
xvfb_pid= app_pid= jack_pid= a_pid= b_pid=
cleanup() {
    end_processes "$app_pid" "$a_pid" "$b_pid"
    stop_jackd_at_end
    end_processes "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT
trap "exit 1" TERM INT

start_xvfb

# Short cycles (32 frames, 0.7 ms): a port left is disconnected a server round trip after its
# reset went out, so cycles run in between, in which a port whose buffer is not cleared would
# send the reset again.
jackd_period=32
# Synchronous: each cycle waits for every client. On loaded cores an asynchronous server lost a
# reset now and then after our port had written it (4 runs in 9; none in 17 synchronous); a port
# that sends its reset again is seen all the same (6 runs in 7 with the buffer left uncleared).
jackd_sync=1
JACK_DEFAULT_SERVER=$(jack_server_name resets)
export JACK_DEFAULT_SERVER JACK_NO_START_SERVER=1
start_jackd
start_destination korvane-resets-a
a_pid=$dest_pid
start_destination korvane-resets-b
b_pid=$dest_pid

mkdir "$work/app"
cp "$korvane" "$work/app/korvane"
printf '[Controllers]\r\n1=SLIDER Modulation B 0 T 127 176 1 L\r\n' >"$work/app/korvane.ini"
start_program() {
    env -u QT_QPA_PLATFORM QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work" \
        "$work/app/korvane" >"$work/korvane.log" 2>&1 &
    app_pid=$!
    found=$("$probe" find Korvane 60) || fail "no window: $(cat "$work/korvane.log")"
    read -r window _ <<<"$found"
}
start_program
xdotool windowfocus "$window" 2>/dev/null
# The output list has the focus; each arrow key picks the next or previous entry, as a user's
# pick does: None, then the destinations.
key() { xdotool key --window "$window" "$1" 2>/dev/null; }

key Down
await connected_is korvane-resets-a || await connected_is korvane-resets-b ||
    fail "the first destination was not connected: $(cat "$work/korvane.log")"
first=$(connected_to)
case $first in
korvane-resets-a) second=korvane-resets-b ;;
*) second=korvane-resets-a ;;
esac
echo "picked $first"
check_resets "$first" 0 "an output picked"

key Down
await connected_is "$second" || fail "the second destination was not connected"
check_resets "$first" 1 "another output picked"
check_resets "$second" 0 "another output picked"
echo "switched to $second: $first reset once"

key Up
await connected_is "$first" || fail "the first destination was not connected again"
check_resets "$second" 1 "the first output picked again"
check_resets "$first" 1 "the first output picked again"
echo "back to $first: $second reset once"

key Up
await connected_is "" || fail "None left a connection"
check_resets "$first" 2 "None picked"
check_resets "$second" 1 "None picked"
echo "None: $first reset once"

key Down
await connected_is "$first" || fail "the first destination was not connected at the last pick"
close_and_wait "$probe" "$window" "the close: "
[ "$status" = 0 ] || fail "exit status $status after the close: $(cat "$work/korvane.log")"
check_resets "$first" 3 "the window closed"
check_resets "$second" 1 "the window closed"
echo "closed: $first reset once"

# Started again, the program opens the output it was closed on.
start_program
xdotool windowfocus "$window" 2>/dev/null
await connected_is "$first" || fail "the program did not open $first again"
check_resets "$first" 3 "started again"
kill -TERM "$app_pid"
timeout 30 tail --pid="$app_pid" -f /dev/null
wait "$app_pid"
status=$?
app_pid=
[ "$status" = 0 ] || fail "exit status $status after SIGTERM: $(cat "$work/korvane.log")"
# The program has ended: what the destinations have now is all they will ever get from it.
check_resets "$first" 4 "SIGTERM"
check_resets "$second" 1 "SIGTERM"
echo "SIGTERM: $first reset once"
echo PASS
