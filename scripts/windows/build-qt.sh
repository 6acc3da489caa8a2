#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# build-qt.sh CACHE TOOLCHAIN [JOBS] [--sources-only]
# Makes CACHE/qt6-mingw: Qt's base (Core, Gui, Widgets, Test, the windows,
# offscreen and minimal platform plugins, the windowsvista style, the French
# translation) as DLLs for x86_64-w64-mingw32, and giflib as a static library,
# both from Debian's source packages of the versions this system has, so that
# the host's moc, rcc and uic match. About an hour on two cores.
# scripts/windows/build.sh calls it when no prebuilt prefix is given;
# --sources-only fetches and prepares the sources, then stops.
set -eu

if [ $# -lt 2 ]; then
  echo "usage: build-qt.sh CACHE TOOLCHAIN [JOBS] [--sources-only]" >&2
  exit 2
fi
cache=$1
toolchain=$2
jobs=${3:-2}
sources_only=no
if [ "${4:-}" = "--sources-only" ]; then
  sources_only=yes
fi
here=$(cd "$(dirname "$0")" && pwd)
src=$cache/src
prefix=$cache/qt6-mingw
work=$cache/qt6-mingw.partial
stages=6
stage_name="Qt "
. "$here/stages.sh"

installed_version() {
  dpkg-query -W -f='${Version}' "$1" 2>/dev/null || fail "$1 is not installed"
}

stage 1 "deb-src entries for Debian's own registry"
if grep -Eqs '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
  /etc/apt/sources.list.d/*.sources; then
  echo "   already there"
else
  # The same registry, suites and keys as the binary entries of Debian
  # itself; other registries may have no sources to offer.
  entries=$(python3 "$here/deb-src.py" /etc/apt/sources.list /etc/apt/sources.list.d)
  [ -n "$entries" ] || fail "no Debian entry in /etc/apt/sources.list* to take a deb-src line from"
  printf '%s\n' "$entries" | as_root tee /etc/apt/sources.list.d/vimbrel-deb-src.sources >/dev/null
  echo "   added /etc/apt/sources.list.d/vimbrel-deb-src.sources"
fi

stage 2 "source packages qt6-base and giflib"
qt_version=$(installed_version qt6-base-dev)
gif_version=$(installed_version libgif-dev)
mkdir -p "$src"
# apt-get source unpacks into NAME-UPSTREAM: no epoch, no Debian revision.
upstream() {
  version=${1#*:}
  echo "${version%-*}"
}
qt_source=$src/qt6-base-$(upstream "$qt_version")
gif_source=$src/giflib-$(upstream "$gif_version")
if [ ! -d "$qt_source" ] || [ ! -d "$gif_source" ]; then
  as_root apt-get update -qq
  (cd "$src" && apt-get source -qq "qt6-base=$qt_version" "giflib=$gif_version")
fi
[ -d "$qt_source" ] || fail "apt-get source made no $qt_source"
[ -d "$gif_source" ] || fail "apt-get source made no $gif_source"
echo "   $qt_source"
echo "   $gif_source"

stage 3 "what Debian's Qt tarball needs for MinGW"
sh "$here/prepare-qt-source.sh" "$qt_source"
if [ "$sources_only" = yes ]; then
  echo "build-qt.sh: sources ready in $src"
  exit 0
fi

rm -rf "$work"
mkdir -p "$work/lib" "$work/include"

stage 4 "giflib"
gif_objects=$cache/giflib-build
rm -rf "$gif_objects"
mkdir -p "$gif_objects"
# The library's sources as its own Makefile lists them.
gif_sources=$(sed -e ':a' -e '/\\$/N; s/\\\n//; ta' "$gif_source/Makefile" |
  sed -n 's/^SOURCES *= *//p')
[ -n "$gif_sources" ] || fail "no SOURCES in $gif_source/Makefile"
for source in $gif_sources; do
  x86_64-w64-mingw32-gcc-posix -std=gnu99 -O2 -Wall -c "$gif_source/$source" \
    -o "$gif_objects/${source%.c}.o"
done
x86_64-w64-mingw32-ar rcs "$work/lib/libgif.a" "$gif_objects"/*.o
cp "$gif_source/gif_lib.h" "$work/include/"
rm -rf "$gif_objects"

stage 5 "configure Qt"
# Only what the program and its tests use. OpenGL is off, and so is its
# dynamic loading, which would otherwise stay on and pull OpenGL code into the
# platform plugin; Direct2D is off, and DirectWrite with it, since Qt compiles
# the DirectWrite font database only with Direct2D while the plugin would
# still ask for it. Freetype (bundled) serves the offscreen plugin.
qt_build=$cache/qt6-base-build
rm -rf "$qt_build"
cmake -S "$qt_source" -B "$qt_build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$work" \
  -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(gcc -dumpmachine)/cmake" \
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++ \
  -DBUILD_SHARED_LIBS=ON \
  -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_gui=ON -DFEATURE_widgets=ON -DFEATURE_testlib=ON \
  -DFEATURE_freetype=ON -DFEATURE_system_freetype=OFF \
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_xml=OFF \
  -DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF \
  -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_opengl_dynamic=OFF \
  -DFEATURE_dynamicgl=OFF -DFEATURE_opengles2=OFF -DFEATURE_vulkan=OFF \
  -DFEATURE_direct2d=OFF -DFEATURE_directwrite=OFF -DFEATURE_directwrite3=OFF \
  -DFEATURE_jpeg=OFF -DFEATURE_fontconfig=OFF \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_pcre2=OFF \
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_doubleconversion=OFF \
  -DFEATURE_system_jpeg=OFF

stage 6 "build and install Qt (the long part)"
cmake --build "$qt_build" -j "$jobs"
cmake --install "$qt_build"
# The French texts of Qt's own dialogs, from this system's translations.
mkdir -p "$work/translations"
cp /usr/share/qt6/translations/qtbase_fr.qm "$work/translations/" ||
  fail "no qtbase_fr.qm: install qt6-translations-l10n"
find "$work" -name '*.dll' -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
rm -rf "$qt_build"

rm -rf "$prefix"
mv "$work" "$prefix"
echo "debian-source qt6-base=$qt_version giflib=$gif_version" >"$prefix/.origin"
echo "build-qt.sh: Qt for MinGW is in $prefix"
