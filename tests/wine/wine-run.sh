#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# wine-run.sh STATE DLL_DIRS PLUGIN_DIR PROGRAM [ARGUMENT...]
# wine-run.sh STATE DLL_DIRS PLUGIN_DIR --host COMMAND [ARGUMENT...]
# Runs a Windows program of the cross build under Wine, as CTest's emulator
# (or a command of this system that starts Wine programs itself):
# in its own copy of a Wine prefix and its own Xvfb, both gone afterwards,
# with the program's exit status as its own. The prefix is booted once into
# STATE/template (the first boot takes about a minute) and copied for each run,
# so runs never see each other's registry, settings or files.
# DLL_DIRS: where Qt's and MinGW's DLLs are, separated by ':'.
# VIMBREL_WINE_TIMEOUT (seconds, 600 by default) ends a run that hangs.
set -u
if [ $# -lt 4 ]; then
  echo "usage: wine-run.sh STATE DLL_DIRS PLUGIN_DIR {PROGRAM|--host COMMAND} [ARGUMENT...]" >&2
  exit 2
fi
state=$1
dll_dirs=$2
plugins=$3
shift 3
limit=${VIMBREL_WINE_TIMEOUT:-600}

for tool in wine wineserver Xvfb flock timeout; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "wine-run.sh: $tool is not installed (scripts/windows/build.sh installs it)" >&2
    exit 2
  fi
done

# Nothing of Wine's own noise, no Mono or Gecko prompt, and no menu entries
# written into the real desktop when an installer makes shortcuts.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64
unset WINESERVER WINELOADER DISPLAY

mkdir -p "$state"
state=$(cd "$state" && pwd)
template=$state/template

# Starts Xvfb on a free display; sets xvfb_pid and DISPLAY.
start_xvfb() {
  display_file=$1
  : >"$display_file"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp -noreset \
    3>"$display_file" </dev/null >/dev/null 2>&1 &
  xvfb_pid=$!
  tries=0
  while ! grep -q '^[0-9]' "$display_file" 2>/dev/null; do
    tries=$((tries + 1))
    if [ $tries -gt 300 ] || ! kill -0 $xvfb_pid 2>/dev/null; then
      echo "wine-run.sh: Xvfb did not start" >&2
      return 1
    fi
    sleep 0.1
  done
  DISPLAY=:$(head -n 1 "$display_file")
  export DISPLAY
}

stop_prefix() {
  # Every Wine process of this prefix, then the server itself.
  WINEPREFIX=$1 timeout 30 wineserver -k >/dev/null 2>&1
  WINEPREFIX=$1 timeout 30 wineserver -w >/dev/null 2>&1
}

boot_template() {
  echo "wine-run.sh: preparing the Wine prefix (once per build)" >&2
  rm -rf "$template" "$state/boot"
  mkdir -p "$state/boot/home"
  start_xvfb "$state/boot/display" || return 1
  ok=0
  if HOME=$state/boot/home WINEPREFIX=$template timeout 600 wineboot --init \
      >"$state/boot/wineboot.log" 2>&1 &&
    HOME=$state/boot/home WINEPREFIX=$template timeout 120 wine reg add \
      'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
      >>"$state/boot/wineboot.log" 2>&1; then
    ok=1
  fi
  stop_prefix "$template"
  kill $xvfb_pid 2>/dev/null
  wait $xvfb_pid 2>/dev/null
  if [ $ok -ne 1 ]; then
    echo "wine-run.sh: wineboot failed:" >&2
    cat "$state/boot/wineboot.log" >&2
    return 1
  fi
  # The user's folders point at the home of the boot: make them the
  # prefix's own, so no run writes outside its copy.
  for link in "$template"/drive_c/users/*/*; do
    if [ -L "$link" ]; then
      rm "$link" && mkdir "$link"
    fi
  done
  rm -rf "$state/boot"
  touch "$template/.booted"
}

# One boot, whatever the number of runs that start at once.
exec 9>"$state/lock"
flock 9
if [ ! -f "$template/.booted" ]; then
  if ! boot_template; then
    exit 2
  fi
fi
# Copies left by runs that were killed before they could clean up.
for stale in "$state"/run.*; do
  [ -d "$stale" ] || continue
  owner=$(cat "$stale/owner" 2>/dev/null || echo 0)
  if ! kill -0 "$owner" 2>/dev/null; then
    stop_prefix "$stale/prefix"
    rm -rf "$stale"
  fi
done
run=$(mktemp -d "$state/run.XXXXXX")
echo $$ >"$run/owner"
flock -u 9
exec 9>&-

xvfb_pid=""
cleanup() {
  [ -d "$run" ] || return 0
  stop_prefix "$run/prefix"
  if [ -n "$xvfb_pid" ]; then
    kill $xvfb_pid 2>/dev/null
    wait $xvfb_pid 2>/dev/null
  fi
  rm -rf "$run"
}
trap 'cleanup; exit 143' TERM INT HUP
trap cleanup EXIT

# The libraries (most of the size) are linked, never written; the rest is
# copied, since Wine rewrites some of its files in place.
mkdir -p "$run/prefix" "$run/home"
(cd "$template" && tar --exclude=./drive_c/windows/system32 -cf - .) |
  (cd "$run/prefix" && tar -xf -)
cp -al "$template/drive_c/windows/system32" "$run/prefix/drive_c/windows/"

start_xvfb "$run/display" || exit 2

windows_dirs=""
old_ifs=$IFS
IFS=':'
for dir in $dll_dirs; do
  windows_dirs="$windows_dirs${windows_dirs:+;}Z:$dir"
done
IFS=$old_ifs

export HOME="$run/home"
export WINEPREFIX="$run/prefix"
export WINEPATH="$windows_dirs"
export QT_PLUGIN_PATH="Z:$plugins"
# Qt drawing off screen on Windows reads its fonts from one folder, not from
# the system: give it Wine's own, the ones a Windows program sees here.
if [ -z "${QT_QPA_FONTDIR:-}" ] && [ -d /usr/share/wine/fonts ]; then
  export QT_QPA_FONTDIR=Z:/usr/share/wine/fonts
fi
# Wine hands a Windows program none of this system's QT_ variables (a Linux
# Qt's settings would mislead a Windows Qt) unless each comes prefixed with
# WINE: the tests' platform, screen and scaling settings would be lost.
for name in $(env | sed -n 's/^\(QT_[A-Za-z0-9_]*\)=.*/\1/p'); do
  eval "export WINE$name=\"\$$name\""
done
program=$1
shift
log=""
if [ "$program" = "--host" ]; then
  # A program of this system that drives Wine itself in the prepared
  # prefix and display (the installer and smoke tests).
  export VIMBREL_WINE_RUN_DIR="$run"
  timeout -k 10 "$limit" "$@"
  status=$?
else
  # Without a console, QtTest writes its log to the debugger instead of the
  # standard output: give it a file, and show it once the program is done.
  if grep -q "Qt6Test.dll" "$program" 2>/dev/null; then
    log=$run/log.txt
    set -- "$@" -o "Z:$log,txt"
  fi
  timeout -k 10 "$limit" wine "$program" "$@"
  status=$?
fi
if [ -n "$log" ] && [ -f "$log" ]; then
  cat "$log"
fi
if [ $status -eq 124 ] || [ $status -eq 137 ]; then
  echo "wine-run.sh: $program did not end within $limit s" >&2
fi
exit $status
