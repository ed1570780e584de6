#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program on small screens and at high scale factors, on a private Xvfb server with a
# window manager when one is installed: the main window, More inputs, the definitions window, the
# MIDI monitor, the help and the About box each lie wholly inside the screen's work area, frame
# included. Where the main window fits at 242, 288 (logical pixels) it is exactly there; on an
# axis where it does not, it has moved just so far that its frame meets the work area's edge (at
# a scale, less than two logical pixels from it: Qt rounds the frame to whole logical pixels,
# and the program keeps one more to stay inside).
#
#   x11_screen_fit_test.sh KORVANE PROBE [SHOT_DIR]
# With SHOT_DIR, a picture of the whole screen with each window open is left there (PPM).
set -uo pipefail

korvane=$1 probe=$2 shots=${3:-}
skip=77
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in Xvfb xdotool xprop xwininfo xdpyinfo; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit $skip; }
done

. "$(dirname "$0")/../support/x11_session.sh"
work=$(mktemp -d)
xvfb_pid='' wm_pid='' app_pid=''
stop() {
    for p in $app_pid $wm_pid $xvfb_pid; do
        kill "$p" 2>/dev/null && wait "$p" 2>/dev/null
    done
    app_pid='' wm_pid='' xvfb_pid=''
}
trap 'stop; rm -rf "$work"' EXIT

# Openbox with a work area smaller than the screen where asked (as a panel leaves it), unless the
# panel is "none": without a window manager there is no frame, and the work area is the screen.
start_display() {
    local size=$1 panel=$2
    rm -f "$work/displayfd"
    mkfifo "$work/displayfd"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/displayfd" \
        >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    read -r -t 30 display <"$work/displayfd" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$display"
    [ "$panel" != none ] && command -v openbox >/dev/null || return 0
    cat >"$work/rc.xml" <<EOF
<?xml version="1.0"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <margins><top>0</top><bottom>$panel</bottom><left>0</left><right>0</right></margins>
</openbox_config>
EOF
    start_openbox "$work/rc.xml" _NET_WORKAREA
}

# The work area as "X Y W H": the window manager's, or the whole screen.
work_area() {
    local area
    area=$(xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/.*= *//p' | cut -d, -f1-4 | tr -d ,)
    if [ -z "$area" ]; then
        area="0 0 $(xdpyinfo 2>/dev/null | sed -n 's/ *dimensions: *\([0-9]*\)x\([0-9]*\).*/\1 \2/p')"
    fi
    echo "$area"
}

# Whether the frame fx fy fw fh lies inside the work area ax ay aw ah; on an axis where it is
# larger than the area (a window that cannot be made small enough), whether it starts at the
# area's edge, so that its title bar can be reached.
lies_inside() {
    if ((fw <= aw)); then ((fx >= ax && fx + fw <= ax + aw)) || return 1
    else close_to_edge $((fx - ax)) || return 1; fi
    if ((fh <= ah)); then ((fy >= ay && fy + fh <= ay + ah)) || return 1
    else close_to_edge $((fy - ay)) || return 1; fi
}

# Sets fx fy fw fh (the frame) and cx cy (the window) of window $1, and fails unless the frame
# lies inside the work area; $2 names it.
check_inside() {
    local id=$1 what=$2
    read -r fx fy fw fh cx cy _ _ <<<"$("$probe" frame "$id")" || fail "$what: no geometry"
    read -r ax ay aw ah <<<"$(work_area)"
    echo "  $what: frame ${fw}x${fh} at $fx,$fy, window at $cx,$cy; work area ${aw}x${ah} at $ax,$ay"
    lies_inside || fail "$what lies partly outside the work area ($case_name)"
}

# Whether a gap of $1 native pixels is none at scale 1, or under two logical pixels at $scale.
close_to_edge() {
    awk -v gap="$1" -v s="$scale" 'BEGIN { exit !(gap >= 0 && (s == 1 ? gap == 0 : gap < 2 * s)) }'
}

# Whether the main window is where it belongs: on each axis at 242 or 288 where its frame fits
# there, otherwise with its frame at the work area's far edge, or at the near one when it is
# larger than the area. Sets fits_x, fits_y and, when it
# is not, placement saying where it is.
main_is_placed() {
    local left top right bottom
    read -r fx fy fw fh cx cy _ <<<"$("$probe" frame "$window")"
    read -r ax ay aw ah <<<"$(work_area)"
    # The frame's margins, from where the window lies in it.
    left=$((cx - fx)) top=$((cy - fy)) right=$((fx + fw - cx)) bottom=$((fy + fh - cy))
    fits_x=no fits_y=no
    ((want_x - left >= ax && want_x + right <= ax + aw)) && fits_x=yes
    ((want_y - top >= ay && want_y + bottom <= ay + ah)) && fits_y=yes
    placement=
    if [ $fits_x = yes ]; then
        ((cx == want_x)) || placement="its frame fits at x $want_x, but it is at $cx"
    elif ((fw > aw)); then
        close_to_edge $((fx - ax)) || placement="wider than the work area, its frame is at x $fx"
    else
        close_to_edge $((ax + aw - fx - fw)) ||
            placement="its frame ends at x $((fx + fw)), not at the work area's right $((ax + aw))"
    fi
    if [ $fits_y = yes ]; then
        ((cy == want_y)) || placement="its frame fits at y $want_y, but it is at $cy"
    elif ((fh > ah)); then
        close_to_edge $((fy - ay)) || placement="taller than the work area, its frame is at y $fy"
    else
        close_to_edge $((ay + ah - fy - fh)) ||
            placement="its frame ends at y $((fy + fh)), not at the work area's bottom $((ay + ah))"
    fi
    [ -z "$placement" ]
}

shot() {
    [ -n "$shots" ] || return 0
    mkdir -p "$shots"
    "$probe" shot "$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p' |
        xargs printf '%d')" "$shots/$1.ppm" 10 || fail "no picture of the screen"
}

# The window named $1 opened by what $2 does in the main window; it must lie inside, then is
# closed.
aux_window() {
    local title=$1 action=$2 found id
    # The main window has the focus again (the last window closed may have kept it a moment).
    if [ -n "$wm_pid" ]; then xdotool windowactivate --sync "$window" 2>/dev/null
    else xdotool windowfocus --sync "$window" 2>/dev/null; fi
    eval "$action"
    found=$("$probe" find "$title" 20) || fail "$title did not open ($case_name)"
    read -r id _ <<<"$found"
    # It is looked at once the window manager has placed it and the program has seen its frame.
    for ((i = 0; i < 50; i++)); do
        read -r fx fy fw fh _ <<<"$("$probe" frame "$id")"
        read -r ax ay aw ah <<<"$(work_area)"
        lies_inside && break
        sleep 0.1
    done
    check_inside "$id" "$title"
    shot "$case_name-$(echo "$title" | tr ' ' -)"
    "$probe" close "$id"
}

# screen size, scale factor, bottom panel (native pixels, or "none": no window manager), and
# whether the main window "stays" at 242, 288 or is "moved" (up, or left, until its frame meets
# the work area's edge).
cases=(
    "1024x768 1 0 stays"
    "1024x600 1 0 moved"
    "800x600 1.5 0 moved"
    "800x600 2 0 moved"
    "1366x768 1.25 0 moved"
    "1440x900 1.5 0 moved"
    "1600x1200 1.5 0 stays"
    "1920x1080 2 0 moved"
    "1600x1200 2 0 moved"
    "1920x1440 2 100 stays"
    "1920x1200 2 60 moved"
    "1920x1080 2 none moved"
)
for c in "${cases[@]}"; do
    read -r size scale panel expect <<<"$c"
    case_name="${size}-at-${scale}"
    [ "$panel" = 0 ] || case_name+="-panel-$panel"
    echo "$size at scale $scale, panel $panel:"
    start_display "$size" "$panel"
    [ -n "$wm_pid" ] && echo "  window manager: openbox" || echo "  no window manager: no frame"
    rm -rf "$work/app" && mkdir "$work/app"
    cp "$korvane" "$work/app/korvane"
    # The help file beside it, as the build has it.
    cp "$(dirname "$korvane")/korvane.hlp" "$work/app/" 2>/dev/null
    printf '[Controllers]\r\n1=SLIDER Modulation B 0 T 127 176 1 L\r\n2=BUTTON Sustain B 64 T 127 176 1 L\r\n' \
        >"$work/app/korvane.ini"
    env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" \
        XDG_RUNTIME_DIR="$work" JACK_NO_START_SERVER=1 "$work/app/korvane" >"$work/korvane.log" 2>&1 &
    app_pid=$!
    found=$("$probe" find Korvane 60) || fail "no window: $(cat "$work/korvane.log")"
    read -r window _ <<<"$found"
    # Native pixels: where 242, 288 lies at this scale.
    read -r want_x want_y <<<"$(awk -v s="$scale" 'BEGIN { printf "%d %d\n", 242 * s + 0.5, 288 * s + 0.5 }')"
    for ((i = 0; i < 50; i++)); do
        main_is_placed && break
        sleep 0.1
    done
    check_inside "$window" "main window"
    main_is_placed || fail "$placement ($case_name)"
    if [ "$expect" = stays ]; then
        [ "$fits_x$fits_y" = yesyes ] || fail "the main window was expected to fit at 242, 288 ($case_name)"
    else
        [ "$fits_x$fits_y" != yesyes ] || fail "the main window was expected not to fit at 242, 288 ($case_name)"
    fi
    shot "$case_name-main"

    aux_window "Korvane More Inputs" 'xdotool key --window "$window" ctrl+g'
    aux_window "Korvane Definitions" 'xdotool key --window "$window" ctrl+d'
    aux_window "Korvane MIDI Monitor" 'xdotool key --window "$window" ctrl+m'
    # The Help and About buttons, by their middles.
    help_at=$(awk -v s="$scale" 'BEGIN { printf "%d %d\n", 404 * s, 108 * s }')
    aux_window "Korvane Help" "xdotool mousemove --window $window $help_at click 1"
    about_at=$(awk -v s="$scale" 'BEGIN { printf "%d %d\n", 404 * s, 300 * s }')
    aux_window "About" "xdotool mousemove --window $window $about_at click 1"

    "$probe" close "$window" || fail "WM_DELETE_WINDOW not sent"
    timeout 30 tail --pid="$app_pid" -f /dev/null
    wait "$app_pid"
    status=$?
    app_pid=
    [ "$status" = 0 ] || fail "the program ended with status $status: $(cat "$work/korvane.log")"
    stop
done
echo PASS
