#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Help, version and a wrong option are answered in the terminal by a program
# that finds no display at all: Qt must not be asked for one first; a start
# is refused there in French, and where the display named does not answer.
set -u
program=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
# Display variables a row sets, on top of a start with none.
named=""

# expect CODE FIRST-LINE-OF-OUTPUT STREAM ARGUMENTS...
expect() {
  code=$1 first=$2 stream=$3
  shift 3
  env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE \
    XDG_RUNTIME_DIR="$work" $named \
    "$program" "$@" >"$work/out" 2>"$work/err" </dev/null
  got=$?
  line=$(head -n 1 "$work/$stream")
  if [ "$got" -ne "$code" ] || [ "$line" != "$first" ]; then
    echo "vimbrel $*: exit $got, $stream '$line'; expected exit $code, '$first'" >&2
    sed 's/^/  stderr: /' "$work/err" >&2
    failed=1
  fi
}

expect 1 'vimbrel : option inconnue « --bogus »' err --bogus
expect 1 'vimbrel : option inconnue « --bogus »' err -style Fusion --bogus
expect 1 'vimbrel : option inconnue « -d »' err -dash.gif
expect 0 'Usage : vimbrel [--help] [--version] [DOSSIER | FICHIER.gif]' out --help
expect 0 "vimbrel $version" out --version
expect 1 "vimbrel : l'option « --help » ne prend pas de valeur" err --help=3
expect 1 "vimbrel : l'option « -platform » demande une valeur" err -platform
# A start with no display at all is told as much, not aborted by Qt.
expect 1 "vimbrel : aucun affichage trouvé (ni DISPLAY ni WAYLAND_DISPLAY n'est défini) : la fenêtre ne peut pas s'ouvrir." err
expect 1 "vimbrel : aucun affichage trouvé (ni DISPLAY ni WAYLAND_DISPLAY n'est défini) : la fenêtre ne peut pas s'ouvrir." err "$work"
# A display named but answering nobody: Qt's abort becomes a French refusal.
named="DISPLAY=:4242"
expect 1 "vimbrel : l'affichage ne répond pas (DISPLAY=:4242) : la fenêtre ne peut pas s'ouvrir." err
named="WAYLAND_DISPLAY=nobody-here QT_QPA_PLATFORM=wayland"
expect 1 "vimbrel : l'affichage ne répond pas (WAYLAND_DISPLAY=nobody-here, QT_QPA_PLATFORM=wayland) : la fenêtre ne peut pas s'ouvrir." err "$work"
exit $failed
