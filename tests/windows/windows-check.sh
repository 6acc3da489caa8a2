#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# windows-check.sh LIST GIF_HEADER RC_FILE WORKDIR
# Compiles each source of LIST for Windows (-fsyntax-only, warnings as
# errors) and the version record with windres. Exit 77: no MinGW here.
set -u
list=$1
gif_header=$2
rc_file=$3
work=$4

cxx=$(command -v x86_64-w64-mingw32-g++-posix || command -v x86_64-w64-mingw32-g++ || true)
windres=$(command -v x86_64-w64-mingw32-windres || true)
if [ -z "$cxx" ] || [ -z "$windres" ]; then
  echo "MinGW (g++-mingw-w64-x86-64-posix, binutils-mingw-w64-x86-64) is not installed" >&2
  exit 77
fi

# giflib's header alone: the rest of /usr/include is this system's, not Windows'.
rm -rf "$work"
mkdir -p "$work/include"
ln -s "$gif_header" "$work/include/gif_lib.h"

set -- -I"$work/include"
section=""
sources=""
while IFS= read -r line; do
  case "$line" in
    "[includes]") section=includes ;;
    "[system]") section=system ;;
    "[sources]") section=sources ;;
    "") ;;
    *)
      if [ "$section" = includes ]; then
        set -- "$@" -I"$line"
      elif [ "$section" = system ]; then
        set -- "$@" -isystem "$line"
      else
        sources="$sources
$line"
      fi
      ;;
  esac
done < "$list"

failed=0
checked=0
for source in $sources; do
  checked=$((checked + 1))
  if ! "$cxx" -std=c++17 -fsyntax-only -Wall -Wextra -Werror -DUNICODE -D_UNICODE \
      -DQT_CORE_LIB -DQT_GUI_LIB -DQT_WIDGETS_LIB "$@" "$source"; then
    echo "FAILED: $source" >&2
    failed=1
  fi
done

if ! "$windres" -c 65001 -I"$(dirname "$rc_file")" -i "$rc_file" -o "$work/vimbrel.res"; then
  echo "FAILED: $rc_file" >&2
  failed=1
fi

echo "$checked sources and the version record checked for Windows"
exit $failed
