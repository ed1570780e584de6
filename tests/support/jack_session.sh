# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the tests that run the real program on a JACK server of their own (dummy driver)
# with destinations recording through jack_midi_dump -a. The sourcing script has `work` (its
# temporary directory), `skip` (the status of a skipped test) and fail().
. "$(dirname "${BASH_SOURCE[0]}")/jack_places.sh"

# A server name for the test $1 that is the same at every run from this folder: JACK's table of
# servers has 8 places and keeps the place of a server that was killed until a server of the
# same name starts again, so names that change from run to run would fill it. CTest gives each
# test its name (the build directory's server and a role); run by hand, the name comes from the
# folder.
jack_server_name() {
    if [ -n "${KORVANE_PRIVATE_JACK_SERVER:-}" ]; then
        echo "$KORVANE_PRIVATE_JACK_SERVER"
    else
        echo "korvane-$1-$(pwd -P | cksum | cut -d' ' -f1)"
    fi
}

# Starts jackd as JACK_DEFAULT_SERVER (exported by the caller with JACK_NO_START_SERVER=1), at
# 48 kHz with cycles of jackd_period frames (256 unless set) and a client timeout of
# jackd_timeout_ms (5000 unless set, for loaded machines), synchronous (-S) when jackd_sync is
# set; sets jack_pid. Servers started at the same moment by other tests can make a start fail:
# it is tried again. When JACK's table of servers (shared by all of this machine's users) is
# full, the places of test servers that no longer run are given back first; with no place left
# even then, the test is skipped.
start_jackd() {
    local attempt
    jack_pid=
    for attempt in 1 2 3 4; do
        if [ "$attempt" = 4 ]; then
            grep -q 'Too many servers' "$work/jackd.log" || break
            jack_give_back_dead
        fi
        jackd --no-realtime ${jackd_sync:+-S} -t "${jackd_timeout_ms:-5000}" \
            -n "$JACK_DEFAULT_SERVER" -d dummy \
            -r 48000 -p "${jackd_period:-256}" </dev/null >"$work/jackd.log" 2>&1 &
        jack_pid=$!
        jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 10 >/dev/null 2>&1 && return 0
        kill "$jack_pid" 2>/dev/null && wait "$jack_pid" 2>/dev/null
        jack_pid=
        sleep 1
    done
    if grep -q 'Too many servers' "$work/jackd.log"; then
        echo "no place free in JACK's table of servers" >&2
        exit "$skip"
    fi
    fail "jackd: $(cat "$work/jackd.log")"
}

# Ends the server, if one runs; KILL when TERM has not ended it in 10 s (a server with a stopped
# client waits for that client's timeouts before it ends). A place in JACK's table that it keeps
# comes back at the next start of a server of that name.
stop_jackd() {
    local i
    [ -n "$jack_pid" ] || return 0
    kill "$jack_pid" 2>/dev/null
    for ((i = 0; i < 100; i++)); do
        kill -0 "$jack_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$jack_pid" 2>/dev/null
    wait "$jack_pid" 2>/dev/null
    jack_pid=
}

# For the test's end, once the program has ended: ends the server and gives its place in JACK's
# table back if jackd did not (it was seen to die of SIGPIPE as it ended, notifying a client that
# had just gone). Not while the program runs: it would take the server started to give the place
# back for its own server's return.
stop_jackd_at_end() {
    stop_jackd
    [ -n "${JACK_DEFAULT_SERVER:-}" ] && jack_give_back "$JACK_DEFAULT_SERVER"
    return 0
}

# Waits at most 30 s for the command to succeed.
await() {
    local i
    for ((i = 0; i < 300; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# A destination client named $1 with its port "input", recording to $work/dest-$1.log (lines
# "FRAME: b0 40 00 ..."); appends to the log when started again. Sets dest_pid. Waits for its
# port unless $2 is "nowait": a stopped client of the server makes the server wait for it, and
# the port comes only once that client goes on.
start_destination() {
    stdbuf -oL jack_midi_dump -a "$1" >>"$work/dest-$1.log" 2>/dev/null </dev/null &
    dest_pid=$!
    [ "${2:-}" = nowait ] && return 0
    await listed "$1" || fail "the destination $1 did not come"
}
listed() { jack_lsp 2>/dev/null | grep -qx "$1:input"; }
unlisted() { ! listed "$1"; }

# The destination client the program's output is connected to now ("" for none).
connected_to() {
    jack_lsp -c Korvane:midi_out 2>/dev/null | sed -n 's/^ \+\([^:]*\):input$/\1/p' | head -1
}
connected_is() { [ "$(connected_to)" = "$1" ]; }

# The messages destination $1 got, one a line: "FRAME BYTES".
messages() {
    awk -F': ' 'NF >= 2 && $1 ~ /^ *[0-9]+$/ {print $1 + 0, substr($2, 1, 8)}' \
        "$work/dest-$1.log"
}
count() { messages "$1" | wc -l; }
count_reaches() { [ "$(count "$1")" -ge "$2" ]; }

# The output's reset: Sustain off then All Notes Off, channel by channel.
output_reset() {
    local ch
    for ((ch = 0; ch < 16; ch++)); do printf 'b%x 40 00\nb%x 7b 00\n' "$ch" "$ch"; done
}

# Destination $1 has got exactly $2 resets and nothing else, each whole in one cycle of its own
# (jack_midi_dump's frame times); $3 says when, for the failure.
check_resets() {
    local got per_cycle k
    await count_reaches "$1" $(($2 * 32))
    got=$(count "$1")
    [ "$got" = $(($2 * 32)) ] || fail "$3: $1 got $got messages, not the $(($2 * 32)) of $2 resets"
    [ "$2" = 0 ] && return 0
    per_cycle=$(messages "$1" | awk '{print $1}' | uniq -c | awk '{print $1}' | sort -u | tr '\n' ' ')
    [ "$per_cycle" = "32 " ] ||
        fail "$3: $1's resets are not 32 messages in one cycle each (in a cycle: $per_cycle)"
    [ "$(messages "$1" | cut -d' ' -f2-)" = "$(for ((k = 0; k < $2; k++)); do output_reset; done)" ] ||
        fail "$3: $1 did not get the resets as they are sent"
}
