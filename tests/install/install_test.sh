#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installed program as a packager and a user meet it.
#   install_test.sh prefix  BUILD SOURCE   cmake --install into a fresh prefix, checked file by file
#   install_test.sh destdir BUILD SOURCE   the same through DESTDIR under the configured prefix
#   install_test.sh deb     BUILD SOURCE   cpack -G DEB: dependencies, files, a stripped and
#                                           hardened binary, lintian --pedantic clean
#   install_test.sh data    BUILD SOURCE   the program started from the installed prefix seeds
#                                           ~/.config/korvane/korvane.ini from its default profile
#   install_test.sh cli     KORVANE        --help, --version and mistakes, typed without a display
set -uo pipefail

mode=$1
work=$(mktemp -d)
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
errors=0
# check CONDITION MESSAGE: both evaluated when checked, so a message may show a log it names.
check() { if ! eval "$1"; then eval "echo \"FAIL: $2\"" >&2; errors=$((errors + 1)); fi; }
finish() {
    [ "$errors" = 0 ] || { echo "$errors check(s) failed" >&2; exit 1; }
    echo PASS
    exit 0
}

icon_sizes="16 22 24 32 48 64 128 256"
expected_files() {
    printf '%s\n' bin/korvane share/korvane/korvane.ini share/korvane/korvane.hlp \
        share/applications/org.example.korvane.desktop \
        share/metainfo/org.example.korvane.metainfo.xml \
        share/icons/hicolor/scalable/apps/korvane.svg share/man/man1/korvane.1.gz \
        share/doc/korvane/copyright share/doc/korvane/changelog.gz \
        share/doc/korvane/changelog.Debian.gz share/lintian/overrides/korvane
    for s in $icon_sizes; do echo "share/icons/hicolor/${s}x${s}/apps/korvane.png"; done
}

# check_tree ROOT SOURCE: every file that should be under ROOT is there and sound, and no other.
check_tree() {
    local root=$1 src=$2
    diff <(expected_files | sort) <(cd "$root" && find . -type f -printf '%P\n' | sort) \
        >"$work/files.diff"
    check '[ ! -s "$work/files.diff" ]' 'installed files differ (< expected, > found): $(cat "$work/files.diff")'

    check '[ -x "$root/bin/korvane" ]' "bin/korvane is not executable"
    check '[ "$("$root/bin/korvane" --version)" = "Korvane 1.00" ]' "bin/korvane --version"
    check 'cmp -s "$root/share/korvane/korvane.ini" "$src/data/korvane.ini"' "default profile differs"
    check 'cmp -s "$root/share/korvane/korvane.hlp" "$src/data/korvane.hlp"' "help file differs"
    local copyright=$root/share/doc/korvane/copyright
    check 'cmp -s "$copyright" "$src/cmake/debian/copyright"' "copyright file differs"
    check 'head -1 "$copyright" | grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" &&
           grep -qx "Copyright: 2026 The Korvane developers" "$copyright" &&
           grep -qx "License: GPL-3.0-or-later" "$copyright" &&
           grep -q "/usr/share/common-licenses/GPL-3" "$copyright"' \
        'not a machine-readable copyright file for GPL-3.0-or-later: $(cat "$copyright")'
    # Both changelogs in Debian's format, maximally compressed with no name or time in the header.
    local log
    for log in changelog changelog.Debian; do
        local gz=$root/share/doc/korvane/$log.gz
        check 'file -b "$gz" | grep -q "^gzip compressed data, max compression, from Unix" &&
               ! file -b "$gz" | grep -q "was \""' '$log.gz: $(file -b "$gz")'
        check 'zcat "$gz" | dpkg-parsechangelog -l - -S Source 2>/dev/null | grep -qx korvane' \
            '$log.gz is not a Debian changelog: $(zcat "$gz")'
    done
    check '[ "$(zcat "$root/share/doc/korvane/changelog.gz" | dpkg-parsechangelog -l - -S Version)" = 1.00 ]' \
        "changelog.gz does not start with the 1.00 release"
    check '[ "$(zcat "$root/share/doc/korvane/changelog.Debian.gz" | dpkg-parsechangelog -l - -S Version)" = 1.00-1 ]' \
        "changelog.Debian.gz does not start with 1.00-1"

    local desktop=$root/share/applications/org.example.korvane.desktop
    check 'desktop-file-validate "$desktop" >"$work/dfv.log" 2>&1 && [ ! -s "$work/dfv.log" ]' \
        'desktop-file-validate: $(cat "$work/dfv.log")'
    check 'grep -qx "Categories=AudioVideo;Audio;Midi;" "$desktop"' "desktop entry categories"
    check 'grep -q "^Keywords=joystick;gamepad;MIDI controller;" "$desktop"' "desktop entry keywords"
    check '[ "$(sed -n "s/^StartupWMClass=//p" "$desktop")" = Korvane ]' "desktop entry StartupWMClass"
    local exec icon
    exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    check '[ -x "$root/bin/$exec" ]' "Exec=$exec is not the installed program"
    check '[ -f "$root/share/icons/hicolor/scalable/apps/$icon.svg" ]' "Icon=$icon has no SVG"

    local metainfo=$root/share/metainfo/org.example.korvane.metainfo.xml
    check 'appstreamcli validate --pedantic --no-net "$metainfo" >"$work/as.log" 2>&1' \
        'appstreamcli validate --pedantic: $(cat "$work/as.log")'
    # appstream-glib 0.8 is older than <recommends> and wants translations, which there are none
    # of; anything else it says fails.
    if command -v appstream-util >/dev/null; then
        appstream-util validate-strict --nonet "$metainfo" >"$work/asu.log" 2>&1
        check '! grep "^•" "$work/asu.log" | grep -v -e "translations-required" \
                   -e "tag-invalid  *: XML data contains unknown tag" | grep -q .' \
            'appstream-util validate-strict: $(cat "$work/asu.log")'
        check '[ "$(grep -c "<recommends>" "$metainfo")" = 1 ] || ! grep -q "tag-invalid" "$work/asu.log"' \
            'appstream-util: an unknown tag besides <recommends>: $(cat "$work/asu.log")'
    else
        echo "SKIP appstream-util validate-strict: appstream-util is not installed"
    fi
    check 'grep -q "<update_contact>" "$metainfo" && grep -q "<control>gamepad</control>" "$metainfo" &&
           grep -q "<binary>korvane</binary>" "$metainfo"' "metainfo update contact, controls or binary"
    check 'grep -q "<project_license>GPL-3.0-or-later</project_license>" "$metainfo"' \
        "metainfo licence"
    check 'grep -q "<launchable type=\"desktop-id\">org.example.korvane.desktop</launchable>" "$metainfo"' \
        "metainfo does not launch the installed desktop entry"
    check 'grep -q "<screenshot" "$metainfo" && grep -q "<release version=\"1.00\"" "$metainfo"' \
        "metainfo screenshot or release"

    for s in $icon_sizes; do
        local png=$root/share/icons/hicolor/${s}x${s}/apps/korvane.png
        check 'file -b "$png" | grep -q "^PNG image data, $s x $s, 8-bit/color RGBA"' \
            '${s}x${s} icon: $(file -b "$png")'
    done
    local svg=$root/share/icons/hicolor/scalable/apps/korvane.svg
    check 'grep -q "viewBox=\"0 0 32 32\"" "$svg" && grep -q "<path" "$svg"' "SVG icon has no picture"

    local man=$root/share/man/man1/korvane.1.gz
    check 'file -b "$man" | grep -q "^gzip compressed data, max compression"' 'manual page: $(file -b "$man")'
    check 'MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$man" 2>"$work/man.err" | col -bx >"$work/man.txt" &&
           [ ! -s "$work/man.err" ]' 'manual page warnings: $(cat "$work/man.err")'
    check 'grep -q -- "--profile" "$work/man.txt" && grep -q "netjack" "$work/man.txt"' \
        "manual page lacks --profile or netjack"
    # Every option of --help in each of the sections that list them.
    for opt in $("$root/bin/korvane" --help | sed -n 's/^  \(-[a-z], \)\{0,1\}\(--[a-z]*\).*/\2/p'); do
        for section in SYNOPSIS OPTIONS; do
            check 'sed -n "/^$section/,/^[A-Z]/p" "$work/man.txt" | grep -q -- "$opt"' \
                "manual page: $section lacks $opt"
        done
    done
    check 'sed -n "/^EXIT STATUS/,/^[A-Z]/p" "$work/man.txt" | grep -q -- "--check"' \
        "manual page: EXIT STATUS lacks --check"
    check '! grep -q "directory can be written" "$work/man.txt"' \
        "manual page: a profile beside the program is used only when it is there"
}

prefix_of() { sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$1/CMakeCache.txt"; }

case "$mode" in
prefix)
    build=$2 src=$3
    cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
        { cat "$work/install.log"; exit 1; }
    check_tree "$work/prefix" "$src"
    finish
    ;;
destdir)
    build=$2 src=$3
    prefix=$(prefix_of "$build")
    DESTDIR="$work/stage" cmake --install "$build" >"$work/install.log" 2>&1 ||
        { cat "$work/install.log"; exit 1; }
    # Nothing outside the prefix.
    check '[ "$(cd "$work/stage" && find . -type f | grep -v "^.$prefix/" | wc -l)" = 0 ]' \
        "files outside $prefix: $(cd "$work/stage" && find . -type f | grep -v "^.$prefix/")"
    check_tree "$work/stage$prefix" "$src"
    finish
    ;;
deb)
    build=$2 src=$3
    (cd "$build" && cpack -G DEB -B "$work/pkg") >"$work/cpack.log" 2>&1 ||
        { cat "$work/cpack.log"; exit 1; }
    deb=$(ls "$work"/pkg/korvane_*_*.deb 2>/dev/null | head -1)
    [ -n "$deb" ] || { echo "FAIL: no package; cpack said:"; cat "$work/cpack.log"; exit 1; }
    echo "package: $(basename "$deb")"
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    for lib in libqt6widgets6 libqt6gui6 libqt6core6 libsdl2 libfluidsynth3 librtmidi libjack libasound2 libc6; do
        check '[[ "$depends" == *"$lib"* ]]' "Depends lacks $lib"
    done
    check '[ "$(dpkg-deb -f "$deb" Package)" = korvane ] && [ "$(dpkg-deb -f "$deb" Version)" = 1.00-1 ]' \
        "package name or version"
    check '[ "$(basename "$deb")" = "korvane_1.00-1_$(dpkg --print-architecture).deb" ]' "package file name"
    check '! dpkg-deb -f "$deb" Description | awk "length > 80" | grep -q .' \
        "a description line longer than 80 columns"
    dpkg-deb -x "$deb" "$work/root"
    check_tree "$work/root/usr" "$src"
    check '[ "$(find "$work/root" -type f -not -path "$work/root/usr/*" | wc -l)" = 0 ]' \
        "files outside /usr"
    check 'file -b "$work/root/usr/bin/korvane" | grep -q ", stripped"' \
        'the binary is not stripped: $(file -b "$work/root/usr/bin/korvane")'
    if [ "${KORVANE_PACKAGED_BUILD:-1}" != 1 ]; then
        echo "SKIP hardening and lintian: a sanitizer or Debug build, not the one that is packaged"
        finish
    fi
    bin=$work/root/usr/bin/korvane
    # Debian's hardening: relro and bindnow, PIE, the stack protector and fortified functions.
    # Into files first: grep -q ending a pipe early would fail its writer under pipefail.
    nm -D "$bin" >"$work/dynsym"
    readelf -SW "$bin" >"$work/sections"
    readelf -lW "$bin" >"$work/segments"
    readelf -dW "$bin" >"$work/dynamic"
    check 'grep -q GNU_RELRO "$work/segments"' "no RELRO segment"
    check 'grep -q "(FLAGS) *BIND_NOW" "$work/dynamic" && grep "(FLAGS_1)" "$work/dynamic" | grep -q "NOW PIE"' \
        'not bound now or not PIE: $(grep FLAGS "$work/dynamic")'
    check 'grep -q " U __stack_chk_fail@" "$work/dynsym"' "no stack protector"
    check 'grep -q " U __[a-z]*_chk@" "$work/dynsym"' "no fortified function"
    check '! grep -q "\.debug_" "$work/sections"' "debug sections left"
    check '! grep -q "\.comment" "$work/sections"' "the .comment section is left"
    if command -v lintian >/dev/null; then
        # Errors, warnings, information and pedantic remarks all count; overrides (each with its
        # reason in the package) do not.
        lintian --pedantic --display-info --display-experimental "$deb" >"$work/lintian.log" 2>&1
        check '! grep -E "^[EWIPX]: " "$work/lintian.log" | grep -q .' 'lintian: $(cat "$work/lintian.log")'
        echo "lintian --pedantic: $(grep -cE "^[EWIPX]: " "$work/lintian.log") tags"
    else
        echo "SKIP lintian: lintian is not installed"
    fi
    finish
    ;;
data)
    build=$2 src=$3
    cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
        { cat "$work/install.log"; exit 1; }
    # A user who cannot write where the program lives, as on an installed system.
    mkdir -p "$work/home" "$work/run"
    run_as=()
    if [ "$(id -u)" = 0 ]; then
        chmod 755 "$work"
        chown 65534:65534 "$work/home" "$work/run"
        run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    fi
    chmod 700 "$work/run"
    chmod -R a-w "$work/prefix"
    (cd "$work/home" && exec env -u XDG_CONFIG_HOME HOME="$work/home" QT_QPA_PLATFORM=offscreen \
        JACK_NO_START_SERVER=1 XDG_RUNTIME_DIR="$work/run" "${run_as[@]}" \
        "$work/prefix/bin/korvane" >"$work/korvane.log" 2>&1) &
    app_pid=$!
    seeded=$work/home/.config/korvane/korvane.ini
    for _ in $(seq 600); do
        cmp -s "$seeded" "$src/data/korvane.ini" && break
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.05
    done
    check 'cmp -s "$seeded" "$src/data/korvane.ini"' \
        'no profile seeded from the installed default: $(ls -la "$work/home/.config/korvane" 2>&1; cat "$work/korvane.log")'
    check '[ ! -e "$work/prefix/bin/korvane.ini" ]' "a profile beside the installed program"
    chmod -R u+w "$work/prefix"
    finish
    ;;
cli)
    korvane=$2
    # As typed in a terminal without a display: no DISPLAY, no WAYLAND_DISPLAY, no platform.
    run() {
        env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$korvane" "$@" \
            >"$work/out" 2>"$work/err" </dev/null
        echo $?
    }
    # arguments | status | standard output (grep -E, "" = empty) | standard error lines
    while IFS='|' read -r args status out errlines; do
        [ -z "$args" ] && continue
        read -r -a argv <<<"$args"
        got=$(run "${argv[@]}")
        check '[ "$got" = "$status" ]' 'korvane $args: status $got, not $status; $(cat "$work/err")'
        if [ -z "$out" ]; then
            check '[ ! -s "$work/out" ]' 'korvane $args: printed $(cat "$work/out")'
        else
            check 'grep -Eq -- "$out" "$work/out"' 'korvane $args: output lacks /$out/: $(cat "$work/out")'
        fi
        check '[ "$(wc -l <"$work/err")" = "$errlines" ]' \
            'korvane $args: $(wc -l <"$work/err") error lines, not $errlines: $(cat "$work/err")'
        if [ "$errlines" = 1 ]; then
            check 'grep -q "^korvane: .*--help" "$work/err"' 'korvane $args: error $(cat "$work/err")'
        fi
    done <<'TABLE'
--help|0|^Usage: korvane \[options\]$|0
--help|0|^       korvane --check \[FILE\]$|0
--help|0|^  FILE +With --check: the profile to check\.$|0
-h|0|--profile <FILE>|0
--version|0|^Korvane 1\.00$|0
-v|0|^Korvane 1\.00$|0
--help --profile x.ini|0|--version|0
--no-such-option|2||1
-x|2||1
--profile|2||1
stray-argument|2||1
--profile a.ini stray-argument|2||1
TABLE
    check '[ "$(run --version; cat "$work/out")" = "0
Korvane 1.00" ]' "--version prints more than one line"
    check '[ "$(run --no-such-option; cat "$work/err")" = "2
korvane: Unknown option '"'"'no-such-option'"'"'. Try '"'"'korvane --help'"'"'." ]' \
        'the unknown-option message: $(cat "$work/err")'
    finish
    ;;
*)
    echo "usage: $0 prefix|destdir|deb|data BUILD SOURCE | cli KORVANE" >&2
    exit 2
    ;;
esac
