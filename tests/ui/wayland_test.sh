#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window on Wayland: a private weston with its headless backend, then
#   1. the window tests (WINDOW_TESTS): shown with its controls, its list opened and closed,
#      OnTop saying it cannot work there, closed and saved; the window's picture, grabbed by
#      Qt, in SCREENSHOT;
#   2. the real program, started with WAYLAND_DISPLAY and no DISPLAY (and XDG_SESSION_TYPE=x11,
#      which would send Qt to X by itself): its window is configured and drawn on the
#      compositor under the app_id of DESKTOP's name, and SIGTERM closes it, saving the profile,
#      with exit status 0. The protocol is read from the client's own WAYLAND_DEBUG log.
#
#   wayland_test.sh KORVANE WINDOW_TESTS DESKTOP SCREENSHOT QT_PLATFORM_PLUGINS
set -uo pipefail

korvane=$1 window_tests=$2 desktop=$3 screenshot=$4 plugins=$5
skip=77
fail() { echo "FAIL: $*" >&2; exit 1; }

command -v weston >/dev/null || { echo "SKIP: weston is not installed"; exit $skip; }
ls "$plugins"/libqwayland-*.so >/dev/null 2>&1 ||
    { echo "SKIP: Qt's Wayland platform (qt6-wayland) is not installed in $plugins"; exit $skip; }
[ -x "$korvane" ] || fail "no program at $korvane"
[ -x "$window_tests" ] || fail "no window tests at $window_tests"

work=$(mktemp -d)
weston_pid= app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
    [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Wayland wants a runtime directory only its user can enter.
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket=wayland-korvane
weston --backend=headless-backend.so --socket=$socket --idle-time=0 --no-config \
    --width=1024 --height=768 >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 300); do
    [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
    kill -0 "$weston_pid" 2>/dev/null || break
    sleep 0.05
done
[ -S "$XDG_RUNTIME_DIR/$socket" ] || fail "weston did not start: $(cat "$work/weston.log")"
echo "weston (headless) on $socket"

# 1. The window tests, in one process on the compositor. Weston's headless backend offers no
# seat, and Qt 6.4's Wayland text input dereferences the missing seat when a list opens; no
# input method is asked for (QT_IM_MODULE=none), as none could be used without a seat anyway.
rm -f "$screenshot"
env -u DISPLAY WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland QT_IM_MODULE=none \
    KORVANE_WAYLAND_SHOT="$screenshot" \
    "$window_tests" || fail "the window tests on Wayland"
[ -s "$screenshot" ] || fail "no screenshot"
file -b "$screenshot" | grep -q "^PNG image data, 438 x 360" ||
    fail "screenshot: $(file -b "$screenshot")"
echo "screenshot: $screenshot"

# 2. The real program, from a directory of its own with a profile of definitions.
mkdir "$work/app"
cp "$korvane" "$work/app/korvane"
cat >"$work/app/korvane.ini" <<'INI'
; written by hand
[Controllers]
1=SLIDER Modulation B 0 T 127 176 1 L
2=BUTTON Sustain B 0 T 127 176 64 L
INI
log=$work/korvane.log
(cd "$work/app" && exec env -u DISPLAY -u QT_QPA_PLATFORM XDG_SESSION_TYPE=x11 \
    WAYLAND_DISPLAY=$socket WAYLAND_DEBUG=1 JACK_NO_START_SERVER=1 ./korvane >"$log" 2>&1) &
app_pid=$!
# Mapped: the toplevel's configure acknowledged and a commit of the surface after it.
mapped() {
    awk '/xdg_surface@[0-9]+\.ack_configure\(/ { acked = 1 }
         acked && /-> wl_surface@[0-9]+\.commit\(\)/ { found = 1 }
         END { exit !found }' "$log"
}
for _ in $(seq 600); do
    mapped && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.05
done
mapped || fail "the window was never drawn on the compositor: $(grep -v '^\[' "$log" | tail -20)"
app_id=$(sed -n 's/.*xdg_toplevel@[0-9]*\.set_app_id("\([^"]*\)").*/\1/p' "$log" | head -1)
title=$(sed -n 's/.*xdg_toplevel@[0-9]*\.set_title("\([^"]*\)").*/\1/p' "$log" | head -1)
echo "toplevel: app_id \"$app_id\", title \"$title\""
grep -q 'wl_display@1\.get_registry' "$log" || fail "no Wayland connection"

kill -TERM "$app_pid"
timeout 30 tail --pid="$app_pid" -f /dev/null
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after SIGTERM"
wait "$app_pid"
status=$?
app_pid=

errors=0
check() { if ! eval "$1"; then echo "FAIL: $2" >&2; errors=$((errors + 1)); fi; }
check '[ "$app_id" = "$(basename "$desktop" .desktop)" ]' "app_id \"$app_id\", not the desktop file's name"
check '[ "$title" = Korvane ]' "title \"$title\""
check '[ "$status" = 0 ]' "exit status $status: $(grep -v '^\[' "$log" | tail -20)"
check 'grep -q "^\[Settings\]" "$work/app/korvane.ini"' "no settings saved: $(cat "$work/app/korvane.ini")"
check 'grep -q "^1=SLIDER Modulation B 0 T 127 176 1 L" "$work/app/korvane.ini"' "the definitions were lost"
check 'grep -q "^; written by hand" "$work/app/korvane.ini"' "the comment was lost"
[ "$errors" = 0 ] || exit 1
echo PASS
