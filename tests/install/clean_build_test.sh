#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The README's commands on a bare Debian root that has nothing but git and sudo: a user who is
# not root (sudo without a password, as on a fresh desktop) runs `scripts/run.sh --version` in a
# copy of the source tree, which must install what building and running need, build the program
# and run it; then what scripts/test.sh does first must go through as well: `scripts/setup.sh
# --test`, the build with every test program, the tests, and the JACK tests on PipeWire's JACK.
# Its sanitizer build (the same packages) is not repeated here.
#   clean_build_test.sh SOURCE BUILD
# The bare root (mmdebstrap's minbase variant plus git and sudo, from this machine's configured
# apt sources) is kept as a tarball in BUILD/clean-root/bare, beside the package test's root, and
# the packages apt downloads into it in BUILD/clean-root/bare/apt-cache, so a second run
# downloads nothing; every run installs them into a fresh copy of the bare root. Exit 77 (ctest's
# skip) with a line saying why when the root cannot be made or entered here, or the mirror cannot
# be reached.
set -uo pipefail
source_dir=$(cd "$1" && pwd) build=$2
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }
started=$SECONDS
elapsed() { echo "$((SECONDS - started)) s"; }
. "$(dirname "$0")/apt_root.sh"

[ "${KORVANE_CLEAN_BUILD:-0}" = 1 ] ||
    skip "the build in a bare root downloads several hundred megabytes; scripts/test.sh runs it (KORVANE_CLEAN_BUILD=1)"
require_root_making
command -v mmdebstrap >/dev/null || skip "mmdebstrap is not installed"

read_apt_sources

mkdir -p "$build/clean-root/bare"
store=$(cd "$build/clean-root/bare" && pwd)
key=$( (echo "minbase git,sudo $suite"; cat "${sources[@]}") | sha256sum | cut -c1-16)
cache=$store/bare-$suite-$key.tar
part=$store/bare-$suite-$key.part.tar # mmdebstrap picks its output's format from the ending

# Big enough for a build: next to the build tree, not in a memory-backed /tmp.
work=$(mktemp -d -p "$store" work.XXXXXX)
trap 'rm -rf "$work"' EXIT

if [ ! -f "$cache" ]; then
    echo "making a bare $suite root with mmdebstrap (once per sources)"
    rm -f "$store"/bare-*.tar
    if ! mmdebstrap --variant=minbase --include=git,sudo "$suite" "$part" "${sources[@]}" \
        >"$work/root.log" 2>&1; then
        tail -5 "$work/root.log"
        rm -f "$part"
        skip "mmdebstrap could not make a $suite root from the configured apt sources (its log ends above; no network to the mirror, or no mounts allowed here)"
    fi
    mv "$part" "$cache"
    echo "bare root made: $(elapsed)"
fi

root=$work/root
mkdir "$root" && tar -xf "$cache" -C "$root" || fail "unpacking $cache"
# The source tree as a clone has it: the tracked files and the new ones, no build trees.
mkdir -p "$root/home/builder/korvane"
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
        tar --null -T - -cf -) | tar -xf - -C "$root/home/builder/korvane" ||
        fail "copying the source tree"
else
    tar -C "$source_dir" --exclude='./build*' -cf - . | tar -xf - -C "$root/home/builder/korvane" ||
        fail "copying the source tree"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null
mkdir -p "$store/apt-cache/archives/partial" "$store/apt-cache/lists/partial"

cat >"$root/tmp/inside.sh" <<'INSIDE'
#!/bin/sh
# As root in the bare root: a user like any other, allowed sudo; the package cache is the host's.
set -u
chown -R _apt:root /var/cache/apt/archives/partial /var/lib/apt/lists/partial
# apt-get update ends well when it falls back on the lists it has: a list it could not fetch
# means no network to the mirror.
if ! apt-get update -qq >/tmp/update.log 2>&1 || grep -qE "^(W|E): (Failed to fetch|Some index files failed)" /tmp/update.log; then
    cat /tmp/update.log
    exit 77
fi
useradd --create-home --shell /bin/bash builder 2>/dev/null || useradd -m -s /bin/bash builder
chown -R builder:builder /home/builder
echo "builder ALL=(ALL) NOPASSWD: ALL" >/etc/sudoers.d/builder
chmod 0440 /etc/sudoers.d/builder
echo "packages before: $(dpkg-query -W -f='${Status}\n' | grep -c 'install ok installed')"
as_builder() {
    sudo -u builder -H env -i HOME=/home/builder PATH=/usr/local/bin:/usr/bin:/bin \
        LANG=C.UTF-8 USER=builder sh -c "cd /home/builder/korvane && $1"
}
step() { echo "== $1"; t0=$(date +%s); }
took() { echo "   $(($(date +%s) - t0)) s"; }

step "scripts/run.sh --version (installs what building needs, builds, runs)"
as_builder 'scripts/run.sh --version' >/tmp/run.log 2>&1
rc=$?
took
out=$(tail -1 /tmp/run.log)
if [ $rc != 0 ] || [ "$out" != "Korvane 1.00" ]; then
    echo "FAIL: scripts/run.sh --version ended with status $rc, saying: $out" >&2
    exit 1
fi
echo "   $out"
echo "packages after: $(dpkg-query -W -f='${Status}\n' | grep -c 'install ok installed')"

step "scripts/setup.sh --test, and scripts/test.sh's build with every test program"
as_builder 'scripts/setup.sh --test &&
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON &&
    cmake --build build -j "$(nproc)"' >/tmp/test-build.log 2>&1
rc=$?
took
[ $rc = 0 ] || { echo "FAIL: the build with the tests ended with status $rc" >&2; exit 2; }
echo "packages with the tests': $(dpkg-query -W -f='${Status}\n' | grep -c 'install ok installed')"

# run_tests LOG STATUS CTEST...: runs the tests as the builder, their output in /tmp/LOG.log.
# What failed runs once more alone, with its output: a test that passes then failed on the load
# of the run (it is named, with what it said first), not on something the setup left out. A
# second failure ends the script with STATUS.
run_tests() {
    log=/tmp/$1.log again=/tmp/$1-again.log status=$2
    shift 2
    as_builder "$* --output-on-failure --timeout 300" >"$log" 2>&1
    rc=$?
    took
    grep -E "tests passed|tests failed out of" "$log" | sed 's/^/   /'
    echo "   skipped: $(grep -E '\*\*\*Skipped' "$log" |
        sed -E 's/.*Test +#[0-9]+: ([^ ]+) .*/\1/' | paste -sd' ')"
    [ $rc = 0 ] && return 0
    # CTest's list: "NUMBER - NAME (Failed)", or Timeout, SEGFAULT, Subprocess aborted…
    echo "   failed: $(sed -n '/The following tests FAILED:/,$ s/^[[:space:]]*[0-9]* - \(.*\)$/\1/p' \
        "$log" | paste -sd' ')"
    as_builder "$* --rerun-failed --output-on-failure --timeout 300" >"$again" 2>&1 ||
        { echo "FAIL: tests failed in the bare root, again when run alone" >&2; exit "$status"; }
    echo "   and passed when run again alone, so not for want of a package; the first failure said:"
    grep -A 30 -E '\*\*\*(Failed|Timeout|Exception|SEGFAULT|Subprocess)' "$log" |
        grep -vE '^ +Start +[0-9]+:' | head -40 | sed 's/^/     /'
}

step "the tests, as scripts/test.sh runs them first"
run_tests ctest 3 'ctest --test-dir build -j "$(nproc)"'

step "the JACK tests on PipeWire's JACK, as scripts/test.sh runs them next"
run_tests ctest-pipewire 4 'tests/support/pipewire_session.sh ctest --test-dir build -L jack'
INSIDE

# A mount namespace of its own: what is mounted into the root goes with it.
unshare --mount --fork sh -c '
    root=$1 store=$2
    mount -t proc proc "$root/proc" &&
    mount --rbind /dev "$root/dev" &&
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm" &&
    mount --bind "$store/apt-cache/archives" "$root/var/cache/apt/archives" &&
    mount --bind "$store/apt-cache/lists" "$root/var/lib/apt/lists" &&
    exec chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        sh /tmp/inside.sh' sh "$root" "$store"
rc=$?
# What the failing step printed, and the lines that name what was missing.
report() {
    local log=$root/tmp/$1
    [ -f "$log" ] || return
    echo "--- what was missing (from $1):"
    grep -E "Could NOT find|not found|No such file or directory|Unable to locate|cannot find -l|E: " \
        "$log" | sort -u | head -20
    echo "--- the end of $1:"
    tail -25 "$log"
}
case $rc in
0) echo "PASS ($(elapsed) in all)" ;;
77) skip "apt-get update in the root could not reach the configured mirror (no network?)" ;;
1) report run.log; fail "the README's run command in the bare root" ;;
2) report test-build.log; fail "the tests' setup and build in the bare root" ;;
3) tail -60 "$root/tmp/ctest-again.log"; fail "the tests in the bare root" ;;
4) tail -60 "$root/tmp/ctest-pipewire-again.log"; fail "the JACK tests on PipeWire in the bare root" ;;
*) fail "entering the bare root (status $rc)" ;;
esac
