#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# korvane --profile FILE, as a user types it, on a private Xvfb server: the program beside its
# own profile, started from another directory with a relative FILE, reads FILE's definitions and
# writes its settings into FILE when the window closes; the profile beside it stays as it was.
#
#   x11_profile_option_test.sh KORVANE PROBE
set -uo pipefail

korvane=$1 probe=$2
skip=77

fail() { echo "FAIL: $*" >&2; exit 1; }
. "$(dirname "$0")/../support/x11_session.sh"

require_tools Xvfb
[ -x "$korvane" ] || fail "no program at $korvane"
[ -x "$probe" ] || fail "no probe at $probe"

work=$(mktemp -d)
xvfb_pid= app_pid=
cleanup() {
    end_processes "$app_pid" "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT

start_xvfb

mkdir "$work/app" "$work/elsewhere" "$work/run"
chmod 700 "$work/run"
cp "$korvane" "$work/app/korvane"
printf '; beside the program\n[Controllers]\n1=SLIDER Beside B 0 T 127 176 7 L\n' \
    >"$work/app/korvane.ini"
cp "$work/app/korvane.ini" "$work/beside.before"
cat >"$work/elsewhere/stage.ini" <<'INI'
; the stage profile
[Controllers]
1=SLIDER Cutoff B 0 T 127 176 74 L
2=BUTTON Sustain B 0 T 127 176 64 L
INI

cd "$work/elsewhere" || fail "no directory $work/elsewhere"
env -u QT_QPA_PLATFORM QT_QPA_PLATFORM=xcb JACK_NO_START_SERVER=1 XDG_RUNTIME_DIR="$work/run" \
    "$work/app/korvane" --profile stage.ini >"$work/korvane.log" 2>&1 &
app_pid=$!

found=$("$probe" find Korvane 60) || fail "no window: $(cat "$work/korvane.log")"
read -r window _ <<<"$found"
close_and_wait "$probe" "$window"

errors=0
check() { if ! eval "$1"; then echo "FAIL: $2" >&2; errors=$((errors + 1)); fi; }
profile=$work/elsewhere/stage.ini
check '[ "$status" = 0 ]' "exit status $status: $(cat "$work/korvane.log")"
check 'cmp -s "$work/app/korvane.ini" "$work/beside.before"' "the profile beside the program changed"
check 'grep -q "^; the stage profile" "$profile" && grep -q "^1=SLIDER Cutoff" "$profile"' \
    "the stage profile lost its comment or its definitions"
for key in '\[Settings\]' '^Resolution=' '\[HorisontalAxis\]' '^xControllerID=0$' \
    '\[Button1\]' '^b1ControllerID=0$'; do
    check 'grep -q "$key" "$profile"' "the stage profile lacks $key"
done
[ "$errors" = 0 ] || { echo "--- stage.ini"; cat "$profile"; exit 1; }
echo PASS
