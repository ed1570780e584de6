#!/usr/bin/env bash
# Starts or stops the JACK server (dummy driver) that the MIDI tests of one build directory use;
# give-back only gives back the places of its killed servers in JACK's table (start does it too).
#   jack_fixture.sh start|stop|give-back NAME STATE_DIR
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

# JACK's table of servers has eight places for the whole machine, and a server that was killed
# keeps its place until a server of the same name starts (jackd takes a place back only when the
# process that held it is gone). The table's layout is jackd's own, not in its installed headers:
# it is only read here, for the names in it, and never written.
registry=/dev/shm/jack-shm-registry
table_names() {
    [ -r "$registry" ] || return 0
    grep -ao "jack-$(id -u):[^:]*:" "$registry" 2>/dev/null | sed "s/^jack-$(id -u)://; s/:\$//"
}

# Stops the jackd of pid $1 that this script started; KILL when TERM has not ended it in 10 s.
end_jackd() {
    kill -TERM "$1" 2>/dev/null
    for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$1" 2>/dev/null && kill -KILL "$1"
    wait "$1" 2>/dev/null
}

# The places left by this build directory's servers that no longer run (NAME-ROLE, the servers
# that tests start themselves; the fixture's own NAME is taken back by its start): each such name
# that no server answers to is started and stopped once, which gives its place back. Only these
# names: a name of another build directory is another's, even when its server is gone.
give_back_places() {
    for n in $(table_names | grep -x -e "$name-[a-z0-9]*" | sort -u); do
        # "running", or no answer from a stopped server: left alone.
        [ "$(timeout 5 jack_wait -s "$n" -c 2>/dev/null)" = "not running" ] || continue
        echo "giving back the place in JACK's table of server '$n', which no longer runs"
        jackd --no-realtime -n "$n" -d dummy -r 48000 -p 256 </dev/null >"$dir/jackd-place.log" 2>&1 &
        p=$!
        jack_wait -s "$n" -w -t 10 >/dev/null 2>&1
        end_jackd "$p"
    done
}

# What fills the table, when a start failed for want of a place.
explain_full_table() {
    grep -q "Too many servers already active" "$log" || return 0
    echo "JACK's table of servers (8 places for the machine) is full. Its places:" >&2
    for n in $(table_names); do
        if [ "$(timeout 5 jack_wait -s "$n" -c 2>/dev/null)" = "not running" ]; then
            echo "  $n: no longer runs" >&2
        else
            echo "  $n: runs" >&2
        fi
    done
    echo "A place whose server no longer runs comes back when a server of that name starts and" >&2
    echo "stops: jackd -n NAME -d dummy, then Ctrl-C. This script does it for this build" >&2
    echo "directory's servers ($name-*); ask the owners of the others." >&2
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
    give_back_places
    # A generous client timeout (-t): on a loaded test machine jackd would otherwise drop
    # clients that miss a cycle.
    setsid jackd --no-realtime -t 5000 -n "$name" -d dummy -r 48000 -p 256 </dev/null >"$log" 2>&1 &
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
    give_back_places
    ;;
*)
    echo "usage: $0 start|stop|give-back NAME STATE_DIR" >&2
    exit 2
    ;;
esac
