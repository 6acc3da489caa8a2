#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# make-installer.sh BUILD_DIR CPACK INSTALLER [SOURCE...]
# Makes the NSIS installer of the build with CPack, unless the one there is
# newer than the program and every SOURCE (the installer's template), so the
# installer tests always try what was built last.
set -eu
build=$1
cpack=$2
installer=$3
shift 3
if [ -f "$installer" ]; then
  stale=no
  for source in "$build/vimbrel.exe" "$build/CPackConfig.cmake" "$@"; do
    if [ "$source" -nt "$installer" ]; then
      stale=yes
    fi
  done
  if [ $stale = no ]; then
    echo "make-installer.sh: $installer is up to date"
    exit 0
  fi
fi
cd "$build"
"$cpack" -G NSIS
[ -f "$installer" ] || {
  echo "make-installer.sh: cpack made no $installer" >&2
  exit 1
}
