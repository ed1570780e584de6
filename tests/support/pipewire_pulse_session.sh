#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command beside a private PipeWire with its PulseAudio server and a null sink
# "korvane_test" as the default sink (nothing reaches a sound card). Run it under
# dbus-run-session:   dbus-run-session -- pipewire_pulse_session.sh COMMAND [ARGS...]
set -u
runtime=$(mktemp -d /tmp/korvane-pw.XXXXXX)
export XDG_RUNTIME_DIR=$runtime PIPEWIRE_RUNTIME_DIR=$runtime PULSE_RUNTIME_PATH=$runtime/pulse
# Nothing of the user's (or of another session's) configuration and saved state.
export XDG_CONFIG_HOME=$runtime/config XDG_STATE_HOME=$runtime/state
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
# No Bluetooth monitor: it needs systemd-logind, which a container or a chroot lacks, and
# WirePlumber ends where that is missing.
mkdir -p "$XDG_CONFIG_HOME/wireplumber/bluetooth.lua.d"
echo "bluez_monitor.enabled = false" \
    >"$XDG_CONFIG_HOME/wireplumber/bluetooth.lua.d/60-korvane-tests.lua"
pipewire >"$runtime/pipewire.log" 2>&1 & pids+=($!)
wireplumber >"$runtime/wireplumber.log" 2>&1 & pids+=($!)
pipewire-pulse >"$runtime/pipewire-pulse.log" 2>&1 & pids+=($!)
# pactl makes the pulse folder when it finds none, and pipewire-pulse gives up when the folder
# appears under it while it starts: wait for its socket before asking anything.
for _ in $(seq 300); do [ -S "$runtime/pulse/native" ] && break; sleep 0.1; done
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
if ! pactl info >"$runtime/pactl.log" 2>&1; then
    echo "the PulseAudio server of PipeWire did not start" >&2
    tail -n 40 "$runtime"/*.log >&2
    exit 1
fi
# Loading the sink can fail ("Not supported") while PipeWire is still starting up: try again,
# for up to some 30 s (a loaded machine was seen to need more than 10).
have_sink() { pactl list short sinks 2>/dev/null | grep -q korvane_test; }
for _ in $(seq 300); do
    have_sink && break
    pactl load-module module-null-sink sink_name=korvane_test >/dev/null 2>&1
    have_sink || sleep 0.1
done
if ! have_sink || ! pactl set-default-sink korvane_test; then
    echo "the null sink korvane_test could not be made" >&2
    tail -n 40 "$runtime"/*.log >&2
    exit 1
fi
"$@"
