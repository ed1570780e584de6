#!/usr/bin/env bash
# A JACK server of this build directory that was killed leaves its place in JACK's table of
# servers (eight for the machine); the fixture gives it back, so that killed test servers never
# fill the table.
#   jack_places_test.sh NAME STATE_DIR
set -u
name=$1 dir=$2 skip=77
fixture="$(dirname "$0")/jack_fixture.sh"
registry=/dev/shm/jack-shm-registry
export JACK_NO_START_SERVER=1
[ -z "${KORVANE_JACK_IS_PIPEWIRE:-}" ] || { echo "PipeWire's JACK has no such table"; exit $skip; }
killed=$name-kill
in_table() { grep -aq "jack-$(id -u):$1:" "$registry" 2>/dev/null; }

mkdir -p "$dir"
jackd --no-realtime -n "$killed" -d dummy -r 48000 -p 256 </dev/null >"$dir/jackd-kill.log" 2>&1 &
pid=$!
if ! jack_wait -s "$killed" -w -t 10 >/dev/null 2>&1; then
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    if grep -q "Too many servers already active" "$dir/jackd-kill.log"; then
        echo "JACK's table of servers is full: no place to try with"
        exit $skip
    fi
    echo "FAIL: jackd '$killed' did not start:" >&2
    cat "$dir/jackd-kill.log" >&2
    exit 1
fi
kill -KILL "$pid"
wait "$pid" 2>/dev/null
in_table "$killed" || { echo "FAIL: the killed server left no place (has jackd changed?)" >&2; exit 1; }
"$fixture" give-back "$name" "$dir" || exit 1
if in_table "$killed"; then
    echo "FAIL: the place of the killed server '$killed' is still taken" >&2
    exit 1
fi
echo "the place of the killed server '$killed' was given back"
