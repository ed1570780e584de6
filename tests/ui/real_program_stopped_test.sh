#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program stopped (SIGSTOP) while its destination restarts, and again while the JACK
# server restarts, then continued (SIGCONT): whatever its event loop missed meanwhile, it finds
# the destination again and connects to it, and its close resets it, exactly once. On a private
# Xvfb server and a JACK server of its own (dummy driver), the destination recording with
# jack_midi_dump -a. How long each reconnection took after SIGCONT is printed; the program
# should need well under a second, which a loaded machine may not give, so the test waits longer.
#
#   real_program_stopped_test.sh KORVANE PROBE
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
xvfb_pid= app_pid= jack_pid= dest_pid=
cleanup() {
    [ -n "$app_pid" ] && kill -CONT "$app_pid" 2>/dev/null
    end_processes "$app_pid" "$dest_pid"
    stop_jackd_at_end
    end_processes "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT
trap "exit 1" TERM INT

start_xvfb
JACK_DEFAULT_SERVER=$(jack_server_name stopped)
export JACK_DEFAULT_SERVER JACK_NO_START_SERVER=1
start_jackd
dest=korvane-stopped-dest
start_destination "$dest"

mkdir "$work/app"
cp "$korvane" "$work/app/korvane"
printf '[Controllers]\r\n1=SLIDER Modulation B 0 T 127 176 1 L\r\n' >"$work/app/korvane.ini"
env -u QT_QPA_PLATFORM QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work" \
    "$work/app/korvane" >"$work/korvane.log" 2>&1 &
app_pid=$!
found=$("$probe" find Korvane 60) || fail "no window: $(cat "$work/korvane.log")"
read -r window _ <<<"$found"
# The output list has the focus: the arrow key picks the destination, the entry after None.
xdotool windowfocus "$window" 2>/dev/null
xdotool key --window "$window" Down 2>/dev/null
await connected_is "$dest" || fail "the destination was not connected: $(cat "$work/korvane.log")"

stop_destination() {
    kill "$dest_pid" 2>/dev/null && wait "$dest_pid" 2>/dev/null
    dest_pid=
}
# Continues the program and waits for its output to be connected to the destination again;
# prints how long that took.
continue_and_reconnect() { # what
    local start end i
    start=$(date +%s%N)
    kill -CONT "$app_pid"
    # A destination that came while jackd waited for the stopped program can give up (its
    # client's open timed out on a loaded machine): it is started again, which is one more
    # return for the program to follow.
    for ((i = 0; i < 300; i++)); do
        listed "$dest" && break
        if ! kill -0 "$dest_pid" 2>/dev/null; then
            echo "$1: the destination ended before its port came; started again"
            start_destination "$dest"
            break
        fi
        sleep 0.1
    done
    listed "$dest" || fail "$1: the destination did not come back"
    await connected_is "$dest" ||
        fail "$1: not connected again 30 s after SIGCONT: $(cat "$work/korvane.log")"
    end=$(date +%s%N)
    echo "$1: connected again $(((end - start) / 1000000)) ms after SIGCONT"
}

# The destination restarts while the program is stopped: its client goes and comes back with a
# port of the same name. jackd waits for the stopped program (up to its client timeout, again
# and again) before it lets a client come or go, so the restart may not end while the program is
# stopped; it is given 30 s, and the program goes on having missed all of it or part of it.
kill -STOP "$app_pid"
stop_destination
start_destination "$dest" nowait
restarted="after SIGCONT"
deadline=$((SECONDS + 30))
while ((SECONDS < deadline)); do
    if timeout 10 jack_lsp 2>/dev/null | grep -qx "$dest:input"; then
        restarted="while the program was stopped"
        break
    fi
done
echo "the destination's restart ended $restarted"
continue_and_reconnect "destination restart"

# The server restarts while the program is stopped, and the destination comes back on the new
# one: the program goes on to a graph it has heard nothing of.
kill -STOP "$app_pid"
stop_destination
stop_jackd
start_jackd
start_destination "$dest"
continue_and_reconnect "server restart"

check_resets "$dest" 0 "before the close"
close_and_wait "$probe" "$window" "the close: "
[ "$status" = 0 ] || fail "exit status $status after the close: $(cat "$work/korvane.log")"
check_resets "$dest" 1 "the close"
grep -q '^\[Settings\]' "$work/app/korvane.ini" || fail "the settings were not written"
echo PASS
