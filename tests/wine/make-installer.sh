#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# make-installer.sh BUILD_DIR CPACK INSTALLER ZIP [SOURCE...]
# Makes the NSIS installer and the portable zip of the build with CPack,
# unless both are newer than the program and every SOURCE (the installer's
# template), so the installer tests always try what was built last.
set -eu
build=$1
cpack=$2
installer=$3
zip=$4
shift 4
stale=no
for package in "$installer" "$zip"; do
  [ -f "$package" ] || stale=yes
  for source in "$build/vimbrel.exe" "$build/CPackConfig.cmake" "$@"; do
    if [ -f "$package" ] && [ "$source" -nt "$package" ]; then
      stale=yes
    fi
  done
done
if [ $stale = no ]; then
  echo "make-installer.sh: $installer and $zip are up to date"
  exit 0
fi
cd "$build"
"$cpack" -G "NSIS;ZIP"
for package in "$installer" "$zip"; do
  [ -f "$package" ] || {
    echo "make-installer.sh: cpack made no $package" >&2
    exit 1
  }
done
