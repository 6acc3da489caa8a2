#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds Vimbrel for 64-bit Windows on Debian 12, from the repository's
# root, into build-windows/: vimbrel.exe, the test programs (then
# `ctest --test-dir build-windows` runs them under Wine), the NSIS installer
# and the portable zip.
#
# Qt for MinGW (with giflib) is taken from, in this order:
#   VIMBREL_QT_MINGW   a prefix made for this build, unpacked, or its .tar.xz
#                      (unpacked once into the cache);
#   the cache          ~/.cache/vimbrel/qt6-mingw, from an earlier run;
#   Debian's sources   qt6-base and giflib, built into the cache (about an
#                      hour on two cores; needs a deb-src line, added if none).
# VIMBREL_CACHE moves the cache; VIMBREL_JOBS sets the parallel jobs (2).
set -eu

repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$repo/build-windows
cache=${VIMBREL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vimbrel}
jobs=${VIMBREL_JOBS:-2}
toolchain=$repo/cmake/mingw-w64.cmake
stages=5
stage_name=""
. "$repo/scripts/windows/stages.sh"

# A prefix fit for this build: Qt's CMake packages, its DLLs, and giflib.
is_prefix() {
  [ -f "$1/lib/cmake/Qt6/Qt6Config.cmake" ] && [ -f "$1/bin/Qt6Core.dll" ] &&
    [ -f "$1/lib/libgif.a" ] && [ -f "$1/include/gif_lib.h" ]
}

# Unpacks a prefix's .tar.xz into the cache, again only when it changed.
unpack_prefix() {
  tarball=$1
  origin="tarball $(stat -c '%s %Y' "$tarball") $tarball"
  if is_prefix "$cached" && [ "$(cat "$cached/.origin" 2>/dev/null)" = "$origin" ]; then
    return 0
  fi
  echo "   unpacking $tarball into $cached"
  unpacking=$cache/unpacking
  rm -rf "$unpacking"
  mkdir -p "$unpacking"
  tar -xJf "$tarball" -C "$unpacking" || fail "cannot unpack $tarball"
  found=$(find "$unpacking" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  if [ -z "$found" ] || ! is_prefix "$found"; then
    rm -rf "$unpacking"
    fail "$tarball holds no Qt and giflib prefix for MinGW (lib/cmake/Qt6, bin/Qt6Core.dll, lib/libgif.a)"
  fi
  rm -rf "$cached"
  mv "$found" "$cached"
  rm -rf "$unpacking"
  echo "$origin" >"$cached/.origin"
}

stage 1 "system packages"
"$repo/scripts/install-deps.sh" --windows

stage 2 "Qt for MinGW"
cached=$cache/qt6-mingw
mkdir -p "$cache"
# Builds of other clones share the cache: one at a time unpacks or builds
# into it, where two at once would undo each other's files.
exec 8>"$cache/lock"
flock 8
if [ -n "${VIMBREL_QT_MINGW:-}" ]; then
  given=$VIMBREL_QT_MINGW
  if [ ! -e "$given" ]; then
    fail "VIMBREL_QT_MINGW=$given does not exist (seen from $(pwd)); give the prefix or its .tar.xz, or leave it unset to use $cached or build Qt from Debian's sources"
  fi
  given=$(cd "$(dirname "$given")" && pwd)/$(basename "$given")
  if [ -d "$given" ]; then
    is_prefix "$given" || fail "$given is no Qt and giflib prefix for MinGW (lib/cmake/Qt6, bin/Qt6Core.dll, lib/libgif.a)"
    qt=$given
  else
    unpack_prefix "$given"
    qt=$cached
  fi
elif is_prefix "$cached" && [ -f "$cached/.origin" ]; then
  qt=$cached
else
  echo "   no Qt for MinGW given (VIMBREL_QT_MINGW) nor cached: building it from Debian's sources"
  sh "$repo/scripts/windows/build-qt.sh" "$cache" "$toolchain" "$jobs"
  qt=$cached
fi
exec 8>&-
echo "   Qt for MinGW: $qt"

stage 3 "configure $build"
launchers=""
if command -v ccache >/dev/null 2>&1; then
  launchers="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
fi
host_cmake=/usr/lib/$(gcc -dumpmachine)/cmake
# shellcheck disable=SC2086
cmake -S "$repo" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DVIMBREL_MINGW_PREFIX="$qt" \
  -DCMAKE_PREFIX_PATH="$qt" \
  -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR="$host_cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_TESTING=ON \
  $launchers

stage 4 "build"
cmake --build "$build" -j "$jobs"

stage 5 "installer and zip"
(cd "$build" && cpack -G "NSIS;ZIP")
echo "   made:"
find "$build" -maxdepth 1 -name 'Vimbrel-*' -type f | sed 's/^/   /'
echo "build.sh: done; run the tests with: ctest --test-dir build-windows --output-on-failure"
