#!/bin/sh
# korvane --check on the real executable, with no display at all: the report and the exit status.
set -u
korvane="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb # would fail at once if a display were needed

printf '[Controllers]\r\n1=SLIDER Mod B 0 T 127 176 1 L\r\n2=BUTTON Sustain B 0 T 127 176 64 L\r\n' >"$dir/good.ini"
out=$("$korvane" --check "$dir/good.ini"); rc=$?
[ "$rc" = 0 ] || { echo "good profile: exit $rc, expected 0"; echo "$out"; exit 1; }
[ "$(printf '%s\n' "$out" | wc -l)" = 2 ] || { echo "expected two lines:"; echo "$out"; exit 1; }

printf '[Controllers]\r\n1=SLIDER Mod B 0 T 127 176 1 L\r\n2=slider Mod B 0 T 127 176 1 L\r\n' >"$dir/bad.ini"
out=$("$korvane" --check "$dir/bad.ini"); rc=$?
[ "$rc" = 1 ] || { echo "bad profile: exit $rc, expected 1"; echo "$out"; exit 1; }
printf '%s\n' "$out" | grep -q "^2: error ignored -- the kind 'slider' must be written in upper case" ||
    { echo "no verdict for the lower-case kind:"; echo "$out"; exit 1; }

err=$("$korvane" --check "$dir/absent.ini" 2>&1 >/dev/null); rc=$?
[ "$rc" = 2 ] || { echo "absent profile: exit $rc, expected 2"; exit 1; }
printf '%s\n' "$err" | grep -q "cannot read $dir/absent.ini" || { echo "said: $err"; exit 1; }
echo "ok"
