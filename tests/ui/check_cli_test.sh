#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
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
[ "$(printf '%s\n' "$out" | wc -l)" = 3 ] || { echo "expected three lines:"; echo "$out"; exit 1; }
[ "$(printf '%s\n' "$out" | head -n 1)" = "Checking $dir/good.ini (classic mapping)" ] ||
    { echo "the first line does not name the file:"; echo "$out"; exit 1; }

printf '[Controllers]\r\n1=SLIDER Mod B 0 T 127 176 1 L\r\n2=slider Mod B 0 T 127 176 1 L\r\n' >"$dir/bad.ini"
out=$("$korvane" --check "$dir/bad.ini"); rc=$?
[ "$rc" = 1 ] || { echo "bad profile: exit $rc, expected 1"; echo "$out"; exit 1; }
printf '%s\n' "$out" | grep -q "^2: error ignored -- the kind 'slider' must be written in upper case" ||
    { echo "no verdict for the lower-case kind:"; echo "$out"; exit 1; }

# Files from which Korvane would read no definition: an error line and exit 1, never silence.
: >"$dir/empty.ini"
printf '[Settings]\r\nPeriod=20\r\n' >"$dir/settings.ini"
head -c 65536 /dev/urandom >"$dir/random.ini"
head -c 10485760 /dev/zero | tr '\0' x >"$dir/long.ini"
for f in empty settings random long; do
    out=$("$korvane" --check "$dir/$f.ini"); rc=$?
    [ "$rc" = 1 ] || { echo "$f.ini: exit $rc, expected 1"; printf '%s\n' "$out" | head -c 2000; exit 1; }
    printf '%s\n' "$out" | head -n 1 | grep -qxF "Checking $dir/$f.ini (classic mapping)" ||
        { echo "$f.ini: the first line does not name the file"; exit 1; }
    printf '%s\n' "$out" | tail -n 1 | grep -q '^error: no definitions -- ' ||
        { echo "$f.ini: no error line"; printf '%s\n' "$out" | tail -c 2000; exit 1; }
done

# Without a file: the profile Korvane itself would use, named on the first line.
home=$(mktemp -d)
out=$(HOME="$home" XDG_CONFIG_HOME="$home/.config" "$korvane" --check); rc=$?
rm -rf "$home"
printf '%s\n' "$out" | head -n 1 | grep -q '^Checking /.*korvane.ini (' ||
    { echo "no file named without an argument (exit $rc):"; printf '%s\n' "$out" | head -n 3; exit 1; }

err=$("$korvane" --check "$dir/absent.ini" 2>&1 >/dev/null); rc=$?
[ "$rc" = 2 ] || { echo "absent profile: exit $rc, expected 2"; exit 1; }
printf '%s\n' "$err" | grep -q "cannot read $dir/absent.ini" || { echo "said: $err"; exit 1; }
echo "ok"
