# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the tests that run the real program on X: a private Xvfb server, the close a window
# manager sends, the check for the commands a test needs and the end of its processes. The
# sourcing script has `work` (its temporary directory), `app_pid` (the program), `skip` (the
# status of a skipped test) and fail().

# Starts Xvfb on a free display (Xvfb picks it and writes its number to a pipe); sets xvfb_pid and
# exports DISPLAY.
start_xvfb() {
    mkfifo "$work/displayfd"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/displayfd" \
        >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    read -r -t 30 display <"$work/displayfd" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$display"
}

# Sends WM_DELETE_WINDOW to window $2 through the probe $1 and gives the program 30 seconds to
# save and end; sets status to its exit status and clears app_pid. $3 goes before the failures.
close_and_wait() {
    local probe=$1 window=$2 what=${3:-}
    "$probe" close "$window" || fail "${what}WM_DELETE_WINDOW not sent"
    timeout 30 tail --pid="$app_pid" -f /dev/null
    kill -0 "$app_pid" 2>/dev/null &&
        fail "${what}the program did not end after WM_DELETE_WINDOW: $(cat "$work/korvane.log")"
    wait "$app_pid"
    status=$?
    app_pid=
}

# Skips the test (exit status $skip) when one of the commands is not installed.
require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit "$skip"; }
    done
}

# Ends each process given with TERM and waits for it; empty ones are passed over.
end_processes() {
    local p
    for p in "$@"; do
        [ -n "$p" ] && kill "$p" 2>/dev/null && wait "$p" 2>/dev/null
    done
    return 0
}

# Starts openbox with the configuration file $1 and waits until the root window has the property
# $2 (what shows that it has taken the display); sets wm_pid. A just-started Xvfb was seen to
# refuse it on a loaded machine: it is started again then, three times at most.
start_openbox() {
    local attempt i
    for attempt in 1 2 3; do
        openbox --sm-disable --config-file "$1" >"$work/wm.log" 2>&1 &
        wm_pid=$!
        for ((i = 0; i < 100; i++)); do
            # Set, and so shown with its type: before, xprop says "not found" or, while no
            # client has named the atom yet, "no such atom on any window".
            xprop -root "$2" 2>/dev/null | grep -q "^$2(" && return 0
            kill -0 "$wm_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -0 "$wm_pid" 2>/dev/null && fail "openbox did not take the display"
        wait "$wm_pid" 2>/dev/null
        wm_pid=
        sleep 0.5
    done
    fail "openbox ended: $(cat "$work/wm.log"); Xvfb: $(cat "$work/xvfb.log" 2>/dev/null)"
}
