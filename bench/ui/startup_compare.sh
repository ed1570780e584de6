#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up of Korvane side by side with a minimal Qt window: pairs run in turn (Korvane, then the
# window) on a private Xvfb with a black root, with a JACK dummy server of its own running unless
# --no-jack. For each pair: the time to the first frame drawn, and the whole run (start, first
# frame, SIGTERM, orderly close). Prints the medians and the median of the pairs' ratios.
#   bench/ui/startup_compare.sh BUILD_DIR [--no-jack] [PAIRS]
set -euo pipefail
build=$(cd "$1" && pwd)
shift
jack=1
if [[ "${1:-}" == --no-jack ]]; then
    jack=0
    shift
fi
pairs=${1:-20}
driver="$build/bench/ui/korvane_first_frame_driver"
minimal="$build/bench/ui/korvane_bench_minimal_window"
program="$build/app/korvane"
work=$(mktemp -d)
# The build directory's own server name, the same from run to run: a killed server keeps its place
# in JACK's table of servers until a server of the same name starts.
name=$(sed -n 's/^KORVANE_JACK_SERVER:INTERNAL=//p' "$build/CMakeCache.txt")-bnch
cleanup() {
    [[ -n "${xvfb:-}" ]] && kill "$xvfb" 2>/dev/null || true
    [[ -n "${jackd:-}" ]] && kill "$jackd" 2>/dev/null && wait "$jackd" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

display=:$((200 + $$ % 500))
Xvfb "$display" -br -nolisten tcp -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display XDG_RUNTIME_DIR=$work
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done

if ((jack)); then
    export JACK_DEFAULT_SERVER=$name
    jackd --no-realtime -t 5000 -n "$name" -d dummy -r 48000 -p 256 >/dev/null 2>&1 &
    jackd=$!
    for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.05; done
else
    export JACK_DEFAULT_SERVER=korvane-no-server JACK_NO_START_SERVER=1
fi

# A profile of its own, made by the first run and kept for the others.
profile="$work/korvane.ini"
field() { awk -v k="$1" '$1 == k { print $2 }'; }
"$driver" "$program" --profile "$profile" >/dev/null 2>&1 || true
"$driver" "$minimal" >/dev/null 2>&1 || true
for ((i = 0; i < pairs; i++)); do
    a=$("$driver" "$program" --profile "$profile" 2>/dev/null)
    b=$("$driver" "$minimal" 2>/dev/null)
    echo "$(field first_frame_ms <<<"$a") $(field first_frame_ms <<<"$b")" \
        "$(field whole_run_ms <<<"$a") $(field whole_run_ms <<<"$b")"
done >"$work/pairs"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column() { awk -v c="$1" '{ print $c }' "$work/pairs" | median; }
ratio() { awk -v a="$1" -v b="$2" '{ printf "%.3f\n", $a / $b }' "$work/pairs" | median; }
echo "start-up, $pairs pairs, JACK server: $( ((jack)) && echo running || echo none)"
printf '  first frame: Korvane %s ms, minimal window %s ms, ratio of pairs %s\n' \
    "$(column 1)" "$(column 2)" "$(ratio 1 2)"
printf '  whole run:   Korvane %s ms, minimal window %s ms, ratio of pairs %s\n' \
    "$(column 3)" "$(column 4)" "$(ratio 3 4)"
