#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build with --prefix into a temporary folder and with DESTDIR into another,
# and checks that the installed program finds its default profile and help file there: the
# location probe copied beside it prints what it finds, and the real program, started from
# there on the offscreen platform, creates the user's profile from the installed default.
#
#   installed_program_test.sh BUILD_DIR PROBE
set -uo pipefail

build=$1 probe=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Checks an installed tree whose program is at $1/bin/korvane.
check_tree() {
    local root=$1 home=$2
    [ -x "$root/bin/korvane" ] || fail "no program at $root/bin/korvane"
    for f in korvane.ini korvane.hlp; do
        [ -f "$root/share/korvane/$f" ] || fail "no $f in $root/share/korvane"
    done
    cp "$probe" "$root/bin/location_probe"
    local out
    out=$(cd / && env -u XDG_CONFIG_HOME -u XDG_STATE_HOME HOME="$home" \
        "$root/bin/location_probe") || fail "probe failed"
    rm "$root/bin/location_probe"
    echo "$out"
    grep -qx "profile=$home/.config/korvane/korvane.ini" <<<"$out" || fail "profile: $out"
    grep -qx "default=$root/bin/../share/korvane/korvane.ini" <<<"$out" || fail "default: $out"
    grep -qx "help=$root/bin/../share/korvane/korvane.hlp" <<<"$out" || fail "help: $out"
    cmp -s "$home/.config/korvane/korvane.ini" "$root/share/korvane/korvane.ini" ||
        fail "the new profile is not the installed default"
    [ ! -e "$root/bin/korvane.ini" ] || fail "a profile was written into bin/"
}

echo "== cmake --install --prefix"
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
    fail "install: $(cat "$work/install.log")"
check_tree "$work/prefix" "$work/home1"

echo "== DESTDIR"
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
DESTDIR="$work/stage" cmake --install "$build" >"$work/install2.log" 2>&1 ||
    fail "install with DESTDIR: $(cat "$work/install2.log")"
check_tree "$work/stage$prefix" "$work/home2"

echo "== the installed program, started from another folder"
home=$work/home3
mkdir -p "$home" "$work/elsewhere"
cd "$work/elsewhere" || fail "no folder"
env -u XDG_CONFIG_HOME -u XDG_STATE_HOME HOME="$home" QT_QPA_PLATFORM=offscreen \
    JACK_NO_START_SERVER=1 XDG_RUNTIME_DIR="$work" "$work/prefix/bin/korvane" \
    >"$work/korvane.log" 2>&1 &
app_pid=$!
profile=$home/.config/korvane/korvane.ini
for _ in $(seq 300); do
    [ -f "$profile" ] && break
    kill -0 "$app_pid" 2>/dev/null || fail "korvane ended: $(cat "$work/korvane.log")"
    sleep 0.1
done
[ -f "$profile" ] || fail "korvane made no profile in $profile: $(cat "$work/korvane.log")"
cmp -s "$profile" "$work/prefix/share/korvane/korvane.ini" ||
    fail "korvane's profile is not the installed default"
[ ! -e "$work/prefix/bin/korvane.ini" ] || fail "korvane wrote a profile into bin/"
echo "korvane made $profile from the installed default"
