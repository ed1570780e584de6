#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# JACK's table of servers has eight places for the whole machine. A server that ends without
# giving its place back (killed, or jackd itself failing in its shutdown, as seen after a client
# had just gone) keeps it until a server of the same name starts and ends cleanly. The test
# servers are all named korvane-*: the scripts that run the real program give their server's
# place back at their end, once the program has ended; a start that finds the table full, and
# the fixture's start, give back every place of a test server that no longer runs, whichever
# build directory left it. Only a dead server's place is touched, never a running one's.
# The table's layout is jackd's own, not in its installed headers: it is only read here, for
# the names in it, and never written.
#
# Sourced, this file only defines the functions. Run:
#   jack_places.sh give-back NAME...   the places of these servers, when they no longer run
#   jack_places.sh give-back-dead      the places of every test server that no longer runs

jack_registry=/dev/shm/jack-shm-registry

# The names of the servers that hold a place, this user's, one a line.
jack_table_names() {
    [ -r "$jack_registry" ] || return 0
    grep -ao "jack-$(id -u):[^:]*:" "$jack_registry" 2>/dev/null | sed "s/^jack-$(id -u)://; s/:\$//"
}

jack_place_taken() { jack_table_names | grep -qxF -- "$1"; }

# "not running" only when no server of that name answers; a stopped server does not answer at
# all, and is left alone.
jack_server_gone() { [ "$(JACK_NO_START_SERVER=1 timeout 5 jack_wait -s "$1" -c 2>/dev/null)" = "not running" ]; }

# Gives back the place of server $1 when it holds one and no longer runs: a server of that name
# is started and ended with TERM, up to three times.
jack_give_back() {
    local attempt pid
    # PipeWire's JACK has no such table, and jackd does not run there.
    [ -z "${KORVANE_JACK_IS_PIPEWIRE:-}" ] || return 0
    for attempt in 1 2 3; do
        jack_place_taken "$1" || return 0
        jack_server_gone "$1" || return 0
        echo "giving back the place in JACK's table of server '$1', which no longer runs" >&2
        JACK_NO_START_SERVER=1 jackd --no-realtime -n "$1" -d dummy -r 48000 -p 256 \
            </dev/null >/dev/null 2>&1 &
        pid=$!
        JACK_NO_START_SERVER=1 jack_wait -s "$1" -w -t 10 >/dev/null 2>&1
        kill -TERM "$pid" 2>/dev/null
        timeout 10 tail --pid="$pid" -f /dev/null || kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    ! jack_place_taken "$1" || { echo "the place of server '$1' is still taken" >&2; return 1; }
}

jack_give_back_dead() {
    local n status=0
    for n in $(jack_table_names | grep -x 'korvane-.*' | sort -u); do
        jack_give_back "$n" || status=1
    done
    return $status
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -u
    case "${1:-}" in
    give-back)
        shift
        status=0
        for n in "$@"; do jack_give_back "$n" || status=1; done
        exit $status
        ;;
    give-back-dead) jack_give_back_dead ;;
    *)
        echo "usage: $0 give-back NAME... | give-back-dead" >&2
        exit 2
        ;;
    esac
fi
