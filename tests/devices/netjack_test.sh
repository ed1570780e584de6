#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Korvane's output reaching a MIDI client on another JACK server over netjack, on the loopback
# address: server A (dummy driver) runs netmanager; server B runs the net driver with one MIDI
# port from A. Korvane's output on A opens B's port there (NAME:midi_to_slave_1); a JACK MIDI
# client on B listens to system:midi_capture_1 and must get exactly the messages sent.
#   netjack_test.sh NETJACK_PEER NAME
# NAME: the servers' names start with it. Keep it the same from run to run: a JACK server that
# does not end cleanly leaves its name in JACK's table of servers (eight places for the whole
# machine), and only a server of the same name takes the place back.
set -uo pipefail
peer=$1 name=$2
export JACK_NO_START_SERVER=1
. "$(dirname "$0")/../support/jack_places.sh"
# Short names: jack_lsp was seen to crash in malloc with a 24-character server name.
a=$name-a b=$name-b slave=kslave$$
udp=$((20000 + $$ % 20000))
work=$(mktemp -d)
pids=() server_a= server_b=
# stop PID: TERM, then KILL when it has not ended within 10 s.
stop() {
    [ -n "$1" ] || return 0
    kill "$1" 2>/dev/null || return 0
    timeout 10 tail --pid="$1" -f /dev/null ||
        { echo "process $1 did not end on TERM: killed" >&2; kill -KILL "$1" 2>/dev/null; }
    wait "$1" 2>/dev/null
}
cleanup() {
    exec 3>&- 2>/dev/null
    for pid in "${pids[@]}"; do stop "$pid"; done
    stop "$server_b"
    # With a network manager waiting for a slave, jackd does not end on TERM: unload it first.
    [ -n "$server_a" ] && JACK_DEFAULT_SERVER=$a timeout 10 jack_unload netmanager >/dev/null 2>&1
    stop "$server_a"
    # jackd does not always give its place in JACK's table back as it ends.
    [ -n "$server_a" ] && jack_give_back "$a"
    [ -n "$server_b" ] && jack_give_back "$b"
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; for f in "$work"/*.log; do echo "--- $f"; cat "$f"; done >&2; exit 1; }

jackd --no-realtime -t 5000 -n "$a" -d dummy -r 48000 -p 256 </dev/null >"$work/jackd-a.log" 2>&1 &
server_a=$!
jack_wait -s "$a" -w -t 10 >/dev/null 2>&1 || fail "server A did not start"
jack_load -s "$a" netmanager -i "-a 127.0.0.1 -p $udp" >"$work/netmanager.log" 2>&1 ||
    fail "netmanager did not load"
jackd --no-realtime -t 5000 -n "$b" -d net -a 127.0.0.1 -p "$udp" -C 0 -P 0 -i 1 -o 0 \
    -n "$slave" </dev/null >"$work/jackd-b.log" 2>&1 &
server_b=$!
jack_wait -s "$b" -w -t 20 >/dev/null 2>&1 || fail "server B (net driver) did not start"
for _ in $(seq 200); do
    jack_lsp -s "$a" 2>/dev/null | grep -qx "$slave:midi_to_slave_1" && break
    sleep 0.05
done
jack_lsp -s "$a" 2>/dev/null | grep -qx "$slave:midi_to_slave_1" ||
    fail "A has no port for B; its ports: $(jack_lsp -s "$a" 2>&1)"

# The listener on B.
JACK_DEFAULT_SERVER=$b "$peer" receive system:midi_capture_1 4 >"$work/received" \
    2>"$work/receive.log" &
receiver=$!
pids+=($receiver)
for _ in $(seq 200); do grep -q ready "$work/received" && break; sleep 0.05; done
grep -q ready "$work/received" || fail "the listener on B is not ready"

# Korvane's output on A; it stays open until fd 3 closes.
mkfifo "$work/hold"
JACK_DEFAULT_SERVER=$a "$peer" send "$slave:midi_to_slave_1" 403c90 403cb1 7f40e2 c5 \
    <"$work/hold" >"$work/sent" 2>"$work/send.log" &
pids+=($!)
exec 3>"$work/hold"

timeout 40 tail --pid="$receiver" -f /dev/null
wait "$receiver"
status=$?
exec 3>&-
expected=$'ready\n90 3c 40\nb1 3c 40\ne2 40 7f\nc5 00'
[ "$status" = 0 ] || fail "the listener on B got $(($(wc -l <"$work/received") - 1)) of 4 messages"
[ "$(cat "$work/received")" = "$expected" ] ||
    fail "B received: $(cat "$work/received"), not: $expected"
grep -q sent "$work/sent" || fail "the sender did not finish"
echo "PASS: 4 messages from A's Korvane output reached the client on B"
