#!/usr/bin/env bash
# Runs a command beside a private PipeWire with its PulseAudio server and a null sink
# "korvane_test" as the default sink (nothing reaches a sound card). Run it under
# dbus-run-session:   dbus-run-session -- pipewire_session.sh COMMAND [ARGS...]
set -u
runtime=$(mktemp -d /tmp/korvane-pw.XXXXXX)
export XDG_RUNTIME_DIR=$runtime PIPEWIRE_RUNTIME_DIR=$runtime PULSE_RUNTIME_PATH=$runtime/pulse
unset PULSE_SERVER
# No JACK server for the command: the synth must take the PulseAudio road.
export JACK_DEFAULT_SERVER=korvane-no-jack-$$ JACK_NO_START_SERVER=1
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$runtime"
}
trap cleanup EXIT
pipewire >"$runtime/pipewire.log" 2>&1 & pids+=($!)
wireplumber >"$runtime/wireplumber.log" 2>&1 & pids+=($!)
pipewire-pulse >"$runtime/pipewire-pulse.log" 2>&1 & pids+=($!)
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
if ! pactl info >/dev/null 2>&1; then
    echo "the PulseAudio server of PipeWire did not start" >&2
    cat "$runtime"/*.log >&2
    exit 1
fi
pactl load-module module-null-sink sink_name=korvane_test >/dev/null
pactl set-default-sink korvane_test
"$@"
