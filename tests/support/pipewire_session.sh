#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command against PipeWire's JACK: PipeWire and WirePlumber in a D-Bus session of their
# own with a private XDG_RUNTIME_DIR (no sound card needed; PipeWire's dummy driver runs the
# graph), the command under pw-jack. The JACK test fixture then uses this server instead of
# starting jackd (KORVANE_JACK_IS_PIPEWIRE).
#   tests/support/pipewire_session.sh ctest --test-dir build -L jack
set -u
if [ -z "${KORVANE_PIPEWIRE_INNER:-}" ]; then
    export KORVANE_PIPEWIRE_INNER=1
    exec dbus-run-session -- "$0" "$@"
fi

export XDG_RUNTIME_DIR
XDG_RUNTIME_DIR=$(mktemp -d /tmp/korvane-pipewire.XXXXXX)
chmod 700 "$XDG_RUNTIME_DIR"
log="$XDG_RUNTIME_DIR/log"
pipewire >"$log.pipewire" 2>&1 &
pw=$!
wp=
cleanup() {
    [ -n "$wp" ] && kill "$wp" 2>/dev/null
    kill "$pw" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$XDG_RUNTIME_DIR"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break; sleep 0.1; done
if [ ! -S "$XDG_RUNTIME_DIR/pipewire-0" ]; then
    echo "PipeWire did not start; its log:" >&2
    cat "$log.pipewire" >&2
    exit 1
fi
# No Bluetooth monitor: it needs systemd-logind, which a container or a chroot lacks, and
# WirePlumber ends where that is missing. Its own configuration folder, not the user's.
mkdir -p "$XDG_RUNTIME_DIR/config/wireplumber/bluetooth.lua.d"
echo "bluez_monitor.enabled = false" \
    >"$XDG_RUNTIME_DIR/config/wireplumber/bluetooth.lua.d/60-korvane-tests.lua"
XDG_CONFIG_HOME=$XDG_RUNTIME_DIR/config wireplumber >"$log.wireplumber" 2>&1 &
wp=$!
for _ in $(seq 100); do pw-jack jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done

export KORVANE_JACK_IS_PIPEWIRE=1 JACK_NO_START_SERVER=1
pw-jack "$@"
