#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian/Ubuntu packages Korvane needs to build and run it; with --test, also what
# the tests, the benchmarks and the package build need.
# Only what is missing is installed; it never asks questions.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  libsdl2-dev librtmidi-dev libasound2-dev libjack-jackd2-dev libfontconfig-dev
  libx11-dev libxcb1-dev
  libfluidsynth-dev timgm6mb-soundfont
  fonts-dejavu-core
)
test_packages=(
  clang-format jackd2
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool openbox weston qt6-wayland
  desktop-file-utils appstream appstream-util lintian mmdebstrap dpkg-dev file binutils man-db
  pipewire pipewire-jack wireplumber pipewire-pulse pulseaudio-utils dbus-daemon libpulse-dev
)
case "${1:-}" in
--test) packages+=("${test_packages[@]}") ;;
"") ;;
*) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo -E)
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# jackd2 asks whether to enable real-time priority; answer it up front.
echo "jackd2 jackd/tweak_rt_limits boolean false" | "${sudo[@]}" debconf-set-selections
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
