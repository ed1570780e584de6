# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the tests that make a Debian root from this machine's configured apt sources. The
# sourcing script has skip().

# Skips the test unless a root can be made and entered here: it needs root and a mount
# namespace.
require_root_making() {
    [ "$(id -u)" = 0 ] || skip "making and entering a root needs root (chroot, mount)"
    unshare --mount --fork true 2>/dev/null || skip "no mount namespace here (unshare --mount)"
}

# Sets `sources` (the classic list and every deb822 file apt reads) and `suite` (this system's
# code name); skips the test when either is missing.
read_apt_sources() {
    local f
    sources=()
    [ -s /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list &&
        sources+=(/etc/apt/sources.list)
    for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && sources+=("$f")
    done
    [ ${#sources[@]} -gt 0 ] || skip "no apt sources are configured"
    suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ -n "$suite" ] || skip "no suite name in /etc/os-release"
}
