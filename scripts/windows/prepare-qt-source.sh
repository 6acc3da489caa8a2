#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# prepare-qt-source.sh QT_SOURCE
# Debian's qt6-base tarball (+dfsg) leaves out src/3rdparty/wintab, whose
# wintab.h and pktdef.h the Windows platform plugin includes for tablets. Wine
# ships the same headers (libwine-dev): put them there, wintab.h behind a
# wrapper that gives the three names Wine's own headers would define.
set -eu
source=$1
wine_headers=/usr/include/wine/wine/windows
target=$source/src/3rdparty/wintab

for header in wintab.h pktdef.h; do
  if [ ! -f "$wine_headers/$header" ]; then
    echo "prepare-qt-source.sh: no $wine_headers/$header: install libwine-dev" >&2
    exit 1
  fi
done
if [ -f "$target/wintab.h" ] && ! grep -q "wine-wintab.h" "$target/wintab.h"; then
  echo "   $target already has its own wintab.h"
  exit 0
fi
mkdir -p "$target"
cp "$wine_headers/wintab.h" "$target/wine-wintab.h"
cp "$wine_headers/pktdef.h" "$target/pktdef.h"
cat >"$target/wintab.h" <<'HEADER'
/* Wine's wintab.h, outside Wine: the names Wine's windows.h would give it. */
#ifndef VIMBREL_WINTAB_H
#define VIMBREL_WINTAB_H
#include <windows.h>
#ifndef WINELIB_NAME_AW
#ifdef UNICODE
#define WINELIB_NAME_AW(name) name##W
#else
#define WINELIB_NAME_AW(name) name##A
#endif
#endif
#ifndef DECL_WINELIB_TYPE_AW
#define DECL_WINELIB_TYPE_AW(type) typedef WINELIB_NAME_AW(type) type;
#endif
#ifndef API
#define API WINAPI
#endif
#include "wine-wintab.h"
#endif
HEADER
echo "   wintab.h and pktdef.h from Wine in $target"
