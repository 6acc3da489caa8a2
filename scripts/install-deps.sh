#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Vimbrel needs that this machine lacks.
#   scripts/install-deps.sh         to build and run the program
#   scripts/install-deps.sh --test  also what the tests need (X server, Wayland
#                                   compositor, AT-SPI, the Orca screen reader,
#                                   fuzzing, validators of the desktop files)
#   scripts/install-deps.sh --package  also what `cpack -G DEB` needs
#   scripts/install-deps.sh --windows  what scripts/windows/build.sh needs: the
#                                   MinGW cross compilers, Wine and an X server
#                                   to run the tests, NSIS for the installer,
#                                   and the tools to build Qt from Debian's source
set -eu

# qt6-wayland: without it the program cannot start where Wayland is the only
# display.
packages="cmake g++ make qt6-base-dev qt6-translations-l10n qt6-wayland libgif-dev xdg-utils fonts-dejavu-core"
if [ "${1:-}" = "--test" ]; then
  packages="$packages xvfb xauth xdotool x11-utils imagemagick clang clang-format libclang-rt-14-dev python3 openbox xfonts-base desktop-file-utils appstream xclip"
  # The Wayland test's compositor, and the accessible tree read over AT-SPI.
  packages="$packages weston dbus-daemon at-spi2-core python3-pyatspi"
  # What a blind user hears: the Orca screen reader, speaking through
  # speech-dispatcher and espeak-ng, in French (the locale's sources, which
  # the test compiles into a folder of its own).
  packages="$packages orca speech-dispatcher espeak-ng speech-dispatcher-espeak-ng locales"
fi
if [ "${1:-}" = "--windows" ]; then
  packages="$packages ninja-build g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64"
  packages="$packages wine wine64 fonts-wine xvfb xauth xdotool x11-utils imagemagick python3 nsis xz-utils"
  # Building Qt for MinGW: Debian's source packages, and the tablet headers
  # that Debian's Qt tarball leaves out.
  packages="$packages dpkg-dev libwine-dev perl"
fi
if [ "${1:-}" = "--package" ]; then
  packages="$packages dpkg-dev file"
fi

missing=""
for package in $packages; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done

if [ -z "$missing" ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=""
else
  as_root="sudo"
fi
echo "Installing:$missing"
$as_root apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq --no-install-recommends $missing
