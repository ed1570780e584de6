#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts or stops the JACK server (dummy driver) that the MIDI tests of one build directory use;
# give-back only gives back the places in JACK's table of test servers that no longer run
# (start does it too; jack_places.sh).
#   jack_fixture.sh start|stop|give-back NAME STATE_DIR
set -u
action=$1 name=$2 dir=$3
pidfile="$dir/jackd-$name.pid"
log="$dir/jackd-$name.log"
export JACK_NO_START_SERVER=1

. "$(dirname "$0")/jack_places.sh"

stop_server() {
    [ -f "$pidfile" ] || return 0
    pid=$(cat "$pidfile")
    if kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid"
        for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -0 "$pid" 2>/dev/null && kill -KILL "$pid"
    fi
    rm -f "$pidfile"
    jack_give_back "$name"
}

# What fills the table, when a start failed for want of a place.
explain_full_table() {
    grep -q "Too many servers already active" "$log" || return 0
    echo "JACK's table of servers (8 places for the machine) is full. Its places:" >&2
    for n in $(jack_table_names); do
        if jack_server_gone "$n"; then
            echo "  $n: no longer runs" >&2
        else
            echo "  $n: runs" >&2
        fi
    done
    echo "A place whose server no longer runs comes back when a server of that name starts and" >&2
    echo "stops: jackd -n NAME -d dummy, then Ctrl-C. This script does it for the test servers" >&2
    echo "(korvane-*); ask the owners of the others." >&2
}

# Inside tests/support/pipewire_session.sh the server is PipeWire's, already running.
if [ -n "${KORVANE_JACK_IS_PIPEWIRE:-}" ]; then
    case "$action" in
    start) jack_lsp >/dev/null 2>&1 && echo "PipeWire's JACK runs" && exit 0
           echo "PipeWire's JACK does not answer" >&2; exit 1 ;;
    *) exit 0 ;;
    esac
fi

case "$action" in
start)
    mkdir -p "$dir"
    stop_server
    jack_give_back_dead
    # Real-time where this user may (as a user's server usually runs): a server that is not
    # runs cycles late on a loaded test machine, and what a client wrote in a late cycle can be
    # lost on the way (its destinations skip that cycle): three of the MIDI layer's tests run 60
    # times each on two loaded cores lost their messages 3 times without it, never with it.
    realtime=--no-realtime
    command -v chrt >/dev/null 2>&1 && chrt -f 1 true 2>/dev/null && realtime=-R
    # A generous client timeout (-t): on a loaded test machine jackd would otherwise drop
    # clients that miss a cycle.
    setsid jackd $realtime -t 5000 -n "$name" -d dummy -r 48000 -p 256 </dev/null >"$log" 2>&1 &
    echo $! >"$pidfile"
    if ! jack_wait -s "$name" -w -t 10 >/dev/null 2>&1; then
        echo "jackd '$name' did not start; its log:" >&2
        cat "$log" >&2
        explain_full_table
        stop_server
        exit 1
    fi
    echo "jackd '$name' runs (pid $(cat "$pidfile"))"
    ;;
stop)
    stop_server
    echo "jackd '$name' stopped"
    ;;
give-back)
    mkdir -p "$dir"
    jack_give_back_dead
    ;;
*)
    echo "usage: $0 start|stop|give-back NAME STATE_DIR" >&2
    exit 2
    ;;
esac
