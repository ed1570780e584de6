#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package installed into a clean Debian root, made by mmdebstrap (or debootstrap)
# from this machine's configured apt sources: dpkg accepts it there with the packages its
# Depends name and nothing else, and the installed program answers --version, checks its
# default profile with --check and plays it with --headless until SIGTERM ends it.
#   clean_root_test.sh BUILD
# The root (the apt variant plus the first alternative of every dependency) is kept as a tarball
# in BUILD/clean-root, named after the sources, the suite and the Depends line, so a run makes
# it only when one of those changes. Exit 77 (ctest's skip) with a line saying why when the
# root cannot be made or entered here.
set -uo pipefail
build=$1
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$(dirname "$0")/apt_root.sh"

[ "${KORVANE_PACKAGED_BUILD:-1}" = 1 ] ||
    skip "a sanitizer or Debug build; the package is made from the normal build"
require_root_making
if command -v mmdebstrap >/dev/null; then tool=mmdebstrap
elif command -v debootstrap >/dev/null; then tool=debootstrap
else skip "neither mmdebstrap nor debootstrap is installed"; fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/pkg") >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/pkg/korvane_*_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no package"

read_apt_sources
packages=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/|.*//; s/(.*)//; s/[[:space:]]//g' |
    grep . | sort -u | paste -sd,)
key=$( (echo "$tool $suite $packages"; cat "${sources[@]}") | sha256sum | cut -c1-16)
cache=$build/clean-root/$suite-$key.tar
# mmdebstrap picks its output's format from the name's ending.
part=$build/clean-root/$suite-$key.part.tar
mkdir -p "$build/clean-root"

if [ ! -f "$cache" ]; then
    echo "making a clean $suite root with $tool (once per sources and dependencies)"
    rm -rf "$build"/clean-root/*.tar
    if [ $tool = mmdebstrap ]; then
        mmdebstrap --variant=apt --include="$packages" "$suite" "$part" "${sources[@]}" \
            >"$work/root.log" 2>&1
    else
        mirror=$(grep -h -m1 -E '^(URIs:|deb )' "${sources[@]}" | sed -E 's/^URIs: *//; s/^deb (\[[^]]*\] )?//; s/ .*//')
        mkdir -p "$work/boot" &&
            debootstrap --variant=minbase --include="$packages" "$suite" "$work/boot" "$mirror" \
                >"$work/root.log" 2>&1 &&
            tar -C "$work/boot" -cf "$part" .
    fi
    rc=$?
    if [ $rc != 0 ]; then
        tail -5 "$work/root.log"
        rm -f "$part"
        skip "$tool could not make a $suite root from the configured apt sources (its log ends above; no network to the mirror, or no mounts allowed here)"
    fi
    mv "$part" "$cache"
fi

root=$work/root
mkdir "$root" && tar -xf "$cache" -C "$root" || fail "unpacking $cache"
cp "$deb" "$root/tmp/korvane.deb"
# What runs inside: POSIX sh and the essential tools only, as in any Debian root.
cat >"$root/tmp/inside.sh" <<'INSIDE'
#!/bin/sh
set -u
errors=0
fail() { echo "FAIL (in the root): $*" >&2; errors=$((errors + 1)); }
dpkg -i /tmp/korvane.deb >/tmp/dpkg.log 2>&1 || { cat /tmp/dpkg.log; echo "FAIL: dpkg -i" >&2; exit 1; }
dpkg-query -W -f='${Status}\n' korvane | grep -qx "install ok installed" || fail "not installed"
out=$(korvane --version) || fail "--version: status $?"
[ "$out" = "Korvane 1.00" ] || fail "--version said: $out"
echo "--version: $out"
korvane --check /usr/share/korvane/korvane.ini >/tmp/check.out 2>/tmp/check.err ||
    fail "--check on the default profile: status $?: $(cat /tmp/check.out /tmp/check.err)"
grep -q ": ok " /tmp/check.out || fail "--check reported no definition: $(cat /tmp/check.out)"
echo "--check: $(grep -c ": ok " /tmp/check.out) definitions ok"
# Headless with no JACK server and no joystick: it seeds the profile, says what it waits for,
# and ends on SIGTERM with status 0.
JACK_NO_START_SERVER=1 korvane --headless 2>/tmp/headless.err &
pid=$!
i=0
while ! grep -q "waiting for a joystick" /tmp/headless.err; do
    kill -0 $pid 2>/dev/null || break
    i=$((i + 1)); [ $i -lt 600 ] || break
    sleep 0.05
done
grep -q "waiting for a joystick" /tmp/headless.err || fail "--headless never waited: $(cat /tmp/headless.err)"
kill -TERM $pid
wait $pid; rc=$?
[ $rc = 0 ] || fail "--headless ended with status $rc: $(cat /tmp/headless.err)"
[ -f "$HOME/.config/korvane/korvane.ini" ] || fail "--headless seeded no profile"
echo "--headless:"; sed 's/^/  /' /tmp/headless.err
exit $errors
INSIDE
# A mount namespace of its own: /proc in the root is gone with it, whatever happens here.
unshare --mount --fork sh -c 'mount -t proc proc "$1/proc" && exec chroot "$1" env -i \
    HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 sh /tmp/inside.sh' sh "$root" ||
    fail "in the clean root"
echo PASS
