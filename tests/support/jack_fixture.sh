#!/usr/bin/env bash
# Starts or stops the JACK server (dummy driver) that the MIDI tests of one build directory use.
#   jack_fixture.sh start NAME STATE_DIR   |   jack_fixture.sh stop NAME STATE_DIR
set -u
action=$1 name=$2 dir=$3
pidfile="$dir/jackd-$name.pid"
log="$dir/jackd-$name.log"
export JACK_NO_START_SERVER=1

stop_server() {
    [ -f "$pidfile" ] || return 0
    pid=$(cat "$pidfile")
    if kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid"
        for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -0 "$pid" 2>/dev/null && kill -KILL "$pid"
    fi
    rm -f "$pidfile"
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
    # A generous client timeout (-t): on a loaded test machine jackd would otherwise drop
    # clients that miss a cycle.
    setsid jackd --no-realtime -t 5000 -n "$name" -d dummy -r 48000 -p 256 </dev/null >"$log" 2>&1 &
    echo $! >"$pidfile"
    if ! jack_wait -s "$name" -w -t 10 >/dev/null 2>&1; then
        echo "jackd '$name' did not start; its log:" >&2
        cat "$log" >&2
        stop_server
        exit 1
    fi
    echo "jackd '$name' runs (pid $(cat "$pidfile"))"
    ;;
stop)
    stop_server
    echo "jackd '$name' stopped"
    ;;
*)
    echo "usage: $0 start|stop NAME STATE_DIR" >&2
    exit 2
    ;;
esac
