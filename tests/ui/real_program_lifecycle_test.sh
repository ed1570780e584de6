#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program's end as a system ends it: SIGTERM, SIGINT and SIGHUP close it in order (exit
# status 0, the settings written beside it), a close with an error answers on standard error
# instead of a box no one can press, and without a display it says so in one line, status 1.
#
#   real_program_lifecycle_test.sh KORVANE
set -uo pipefail

korvane=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -x "$korvane" ] || fail "no program at $korvane"

work=$(mktemp -d)
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Waits until the program catches `signal` (its handler is installed) or ends. Until it has
# replaced the shell's forked child (through env), the process is not the program yet: that child
# catches what this shell catches and ignores SIGINT, and a signal sent then was lost or killed
# the program before its handler was there.
await_handler() { # pid signal-number
    local mask i
    for ((i = 0; i < 600; i++)); do
        # The name first: a mask read before it could still be the child's.
        if [ "$(cat "/proc/$1/comm" 2>/dev/null)" = korvane ]; then
            mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null) || return 1
            [ -n "$mask" ] && (((0x$mask >> ($2 - 1)) & 1)) && return 0
        fi
        kill -0 "$1" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}

# Waits for the program to end, at most 30 s; its exit status in rc ("hung" if it did not end).
await_exit() {
    local i
    rc=hung
    for ((i = 0; i < 600; i++)); do
        # A process that has ended but is not reaped yet is a zombie.
        if [ "$(awk '/^State:/ {print $2}' "/proc/$app_pid/status" 2>/dev/null)" = Z ] ||
            ! kill -0 "$app_pid" 2>/dev/null; then
            wait "$app_pid"
            rc=$?
            app_pid=
            break
        fi
        sleep 0.05
    done
}

run() { # directory: starts the program from there, offscreen, without JACK or joysticks
    env QT_QPA_PLATFORM=offscreen JACK_NO_START_SERVER=1 SDL_JOYSTICK_DISABLE_UDEV=1 \
        XDG_RUNTIME_DIR="$work" "$1/korvane" >"$1/out.log" 2>"$1/err.log" &
    app_pid=$!
}

for sig in TERM INT HUP; do
    app="$work/$sig"
    mkdir "$app" && cp "$korvane" "$app/korvane"
    printf '[Controllers]\r\n1=SLIDER Modulation B 0 T 127 176 1 L\r\n' >"$app/korvane.ini"
    run "$app"
    num=$(kill -l "$sig")
    await_handler "$app_pid" "$num" || fail "SIG$sig: no handler: $(cat "$app/err.log")"
    # The window is up once the event loop runs: the profile has been read by then.
    kill -s "$sig" "$app_pid"
    await_exit
    [ "$rc" = 0 ] || fail "SIG$sig: exit status $rc: $(cat "$app/err.log")"
    grep -q '^\[Settings\]' "$app/korvane.ini" || fail "SIG$sig: the settings were not written"
    grep -q '^1=SLIDER Modulation' "$app/korvane.ini" || fail "SIG$sig: the definitions are lost"
    echo "SIG$sig: closed in order, status 0, settings written"
done

# A save that fails: the profile's place is taken by a directory. No box, the reason on stderr.
app="$work/unwritable"
mkdir "$app" && cp "$korvane" "$app/korvane" && mkdir "$app/korvane.ini"
run "$app"
await_handler "$app_pid" 15 || fail "no handler"
kill -TERM "$app_pid"
await_exit
[ "$rc" = 0 ] || fail "failed save: exit status $rc: $(cat "$app/err.log")"
grep -q "could not be saved" "$app/err.log" || fail "the failed save was not reported: $(cat "$app/err.log")"
echo "failed save on SIGTERM: $(grep "could not be saved" "$app/err.log")"

# No display.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$korvane" 2>&1)
rc=$?
[ "$rc" = 1 ] || fail "no display: exit status $rc, said: $out"
[ "$(printf '%s\n' "$out" | wc -l)" = 1 ] || fail "no display: more than one line: $out"
case $out in *"no display"*"--headless"*) ;; *) fail "no display: said $out" ;; esac
# Neither window system: the line names both variables a session sets.
case $out in *WAYLAND_DISPLAY*DISPLAY*) ;; *) fail "no display: names not both: $out" ;; esac
out=$(env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb DISPLAY=:4242 "$korvane" 2>&1)
rc=$?
[ "$rc" = 1 ] || fail "unreachable display: exit status $rc, said: $out"
case $out in *"--headless"*) ;; *) fail "unreachable display: said $out" ;; esac
echo "no display: $out"
echo PASS
