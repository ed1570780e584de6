#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program closed many times, on a private Xvfb server and a JACK server of its own (dummy
# driver) with a destination client: every close must end with status 0 and the profile written.
# The rounds take turns at what comes before the close, as a user does it:
#   - the output list walked with the arrow keys, each step opening that output;
#   - the list opened and left with Escape, a new JACK client, Help, then About and its OK;
#   - the same up to the About box, and the close sent while the box is still open.
#
#   real_program_close_stress.sh KORVANE PROBE ROUNDS
set -uo pipefail

korvane=$1 probe=$2 rounds=${3:-20}
skip=77
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$(dirname "$0")/../support/x11_session.sh"
. "$(dirname "$0")/../support/jack_session.sh"
require_tools Xvfb xdotool jackd jack_wait jack_midi_dump

work=$(mktemp -d)
xvfb_pid= wm_pid= app_pid= jack_pid= sink_pid= client_pid=
cleanup() {
    end_processes "$app_pid" "$client_pid" "$sink_pid"
    stop_jackd_at_end
    end_processes "$wm_pid" "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT

start_xvfb

# A window manager, when one is installed, so that the window is reparented, focused and closed
# the way a desktop does it; the close itself is the same WM_DELETE_WINDOW message.
if command -v openbox >/dev/null && command -v xprop >/dev/null; then
    start_openbox /dev/null _NET_SUPPORTING_WM_CHECK
    echo "window manager: openbox"
fi

JACK_DEFAULT_SERVER=$(jack_server_name close)
export JACK_DEFAULT_SERVER JACK_NO_START_SERVER=1
start_jackd
# A destination that stays for the whole run.
jack_midi_dump >"$work/sink.log" 2>&1 </dev/null &
sink_pid=$!

mkdir "$work/app"
cp "$korvane" "$work/app/korvane"
statuses=()
crashes=0
for ((round = 1; round <= rounds; round++)); do
    printf '[Controllers]\r\n1=SLIDER Modulation B 0 T 127 176 1 L\r\n' >"$work/app/korvane.ini"
    env -u QT_QPA_PLATFORM QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work" \
        "$work/app/korvane" >"$work/korvane.log" 2>&1 &
    app_pid=$!
    found=$("$probe" find Korvane 60) || fail "round $round: no window: $(cat "$work/korvane.log")"
    read -r window _ <<<"$found"
    xdotool windowfocus "$window" 2>/dev/null
    case $((round % 3)) in
    0)
        # The output list has the focus: walk it with the arrow keys (each step opens that
        # output), then close at once, as a window manager does.
        steps=$((round % 4 + 1))
        for ((k = 0; k < steps; k++)); do xdotool key --window "$window" Down; done
        ;;
    *)
        # The list opened and left, a JACK client that comes meanwhile, the help window over the
        # program's, the About box (a modal box) from the program's window.
        xdotool key --window "$window" alt+Down
        xdotool key --window "$window" Escape
        jack_midi_dump "korvane-close-client-$round" >/dev/null 2>&1 </dev/null &
        client_pid=$!
        xdotool mousemove --window "$window" 404 108 click 1 # Help
        "$probe" find "Korvane Help" 30 >/dev/null || fail "round $round: no help window"
        timeout 5 xdotool windowactivate --sync "$window" 2>/dev/null
        xdotool windowraise "$window"
        xdotool mousemove --window "$window" 404 300 click 1 # About
        about=$("$probe" find About 30) || fail "round $round: no About box"
        read -r about _ <<<"$about"
        if ((round % 3 == 1)); then
            # Its OK, by the key a user presses there; the key goes to the window that has the
            # focus, which the box may not have yet.
            for ((k = 0; k < 30; k++)); do
                timeout 5 xdotool windowactivate --sync "$about" 2>/dev/null
                xdotool key --window "$about" Return 2>/dev/null
                for ((j = 0; j < 10; j++)); do
                    "$probe" find About 0 >/dev/null 2>&1 || break 2
                    sleep 0.1
                done
            done
            "$probe" find About 0 >/dev/null 2>&1 && fail "round $round: About stayed after OK"
        fi
        ;;
    esac
    close_and_wait "$probe" "$window" "round $round: "
    statuses+=("$status")
    if [ "$status" != 0 ]; then
        crashes=$((crashes + 1))
        echo "round $round: exit status $status" >&2
        tail -40 "$work/korvane.log" >&2
    fi
    grep -q '^\[Settings\]' "$work/app/korvane.ini" || fail "round $round: the settings were not written"
    if [ -n "$client_pid" ]; then
        kill "$client_pid" 2>/dev/null && wait "$client_pid" 2>/dev/null
        client_pid=
    fi
done
echo "rounds $rounds, non-zero exits $crashes, messages at the destination $(grep -c "change\\|note" "$work/sink.log")"; head -3 "$work/sink.log"
[ "$crashes" = 0 ] || exit 1
echo PASS
