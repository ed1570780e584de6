#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A test server that was killed leaves its place in JACK's table of servers (eight for the
# machine); the fixture gives back the places of test servers that no longer run, this build
# directory's and another's, so that killed test servers never fill the table. A running
# server's place is kept.
#   jack_places_test.sh NAME STATE_DIR
set -u
name=$1 dir=$2 skip=77
fixture="$(dirname "$0")/jack_fixture.sh"
. "$(dirname "$0")/jack_places.sh"
export JACK_NO_START_SERVER=1
[ -z "${KORVANE_JACK_IS_PIPEWIRE:-}" ] || { echo "PipeWire's JACK has no such table"; exit $skip; }
mine=$name-kill
other=korvane-$(printf '%s' "$name" | md5sum | cut -c1-10)-kill
live=$name-live
pids=()
trap 'for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done' EXIT

# Starts jackd -n $1; its pid in $pid.
start() {
    jackd --no-realtime -n "$1" -d dummy -r 48000 -p 256 </dev/null >"$dir/jackd-$1.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    jack_wait -s "$1" -w -t 10 >/dev/null 2>&1 && return 0
    if grep -q "Too many servers already active" "$dir/jackd-$1.log"; then
        echo "JACK's table of servers is full: no place to try with"
        exit $skip
    fi
    echo "FAIL: jackd '$1' did not start:" >&2
    cat "$dir/jackd-$1.log" >&2
    exit 1
}

mkdir -p "$dir"
for n in "$mine" "$other"; do
    start "$n"
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
    jack_place_taken "$n" ||
        { echo "FAIL: the killed server $n left no place (has jackd changed?)" >&2; exit 1; }
done
start "$live"
"$fixture" give-back "$name" "$dir" || exit 1
for n in "$mine" "$other"; do
    ! jack_place_taken "$n" || { echo "FAIL: the place of the killed server '$n' is still taken" >&2; exit 1; }
done
jack_place_taken "$live" || { echo "FAIL: the place of the running server '$live' was taken from it" >&2; exit 1; }
jack_server_gone "$live" && { echo "FAIL: the running server '$live' was ended" >&2; exit 1; }
kill -TERM "$pid"
wait "$pid" 2>/dev/null
jack_give_back "$live"
echo "the places of the killed servers '$mine' and '$other' were given back; '$live' kept its own"
