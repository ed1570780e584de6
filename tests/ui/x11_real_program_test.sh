#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the built program on a private Xvfb server, from a copy in a directory of its own and
# from another current directory, and checks it as the X server and a window manager see it:
# the window "Korvane" with a 438 x 360 client area, a screenshot, a close by WM_DELETE_WINDOW,
# exit status 0 and the profile written beside the executable.
#
#   x11_real_program_test.sh KORVANE PROBE SCREENSHOT
set -uo pipefail

korvane=$1 probe=$2 screenshot=$3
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
echo "Xvfb on $DISPLAY"

# The program in a directory of its own, with a profile of definitions and no settings.
mkdir "$work/app" "$work/elsewhere"
cp "$korvane" "$work/app/korvane"
cat >"$work/app/korvane.ini" <<'INI'
; written by hand
[Controllers]
1=SLIDER Modulation B 0 T 127 176 1 L
2=SLIDER PitchBend B 0 T 16383 224 L H
3=BUTTON Sustain B 0 T 127 176 64 L
INI

cd "$work/elsewhere" || fail "no directory $work/elsewhere"
env -u QT_QPA_PLATFORM QT_QPA_PLATFORM=xcb JACK_NO_START_SERVER=1 \
    XDG_RUNTIME_DIR="$work" "$work/app/korvane" >"$work/korvane.log" 2>&1 &
app_pid=$!

found=$("$probe" find Korvane 60) || fail "no window: $(cat "$work/korvane.log")"
read -r window width height <<<"$found"
echo "window $window: ${width} x ${height}"

"$probe" shot "$window" "$screenshot" 30 || fail "no screenshot"
echo "screenshot: $screenshot"

close_and_wait "$probe" "$window"

errors=0
check() { if ! eval "$1"; then echo "FAIL: $2" >&2; errors=$((errors + 1)); fi; }
check '[ "$width" = 438 ] && [ "$height" = 360 ]' "client area ${width} x ${height}, not 438 x 360"
check '[ "$status" = 0 ]' "exit status $status: $(cat "$work/korvane.log")"
check '[ ! -e "$work/elsewhere/korvane.ini" ]' "a profile was written in the current directory"
profile="$work/app/korvane.ini"
for key in Settings/Resolution Settings/Period \
    HorisontalAxis/xChannel HorisontalAxis/xReverse HorisontalAxis/xStop \
    HorisontalAxis/xCenterPosition HorisontalAxis/xSensitivityPosition \
    HorisontalAxis/xControllerID \
    VerticalAxis/yChannel VerticalAxis/yReverse VerticalAxis/yStop \
    VerticalAxis/yCenterPosition VerticalAxis/ySensitivityPosition VerticalAxis/yControllerID \
    Button1/b1ControllerID Button1/b1Channel Button2/b2ControllerID Button2/b2Channel; do
    section=${key%%/*} name=${key#*/}
    # The key, with a number, inside its section.
    check "awk -v s='[$section]' -v k='$name' '
        /^\\[/ { in_s = (\$0 == s) }
        in_s && index(\$0, k \"=\") == 1 && \$0 ~ /=-?[0-9]+\$/ { found = 1 }
        END { exit !found }' '$profile'" "profile lacks $section/$name"
done
check 'grep -q "^1=SLIDER Modulation B 0 T 127 176 1 L" "$profile"' "the definitions were lost"
check 'grep -q "^; written by hand" "$profile"' "the comment was lost"

[ "$errors" = 0 ] || { echo "--- profile"; cat "$profile"; exit 1; }
echo "PASS"
