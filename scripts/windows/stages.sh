# SPDX-License-Identifier: GPL-3.0-or-later
# What build.sh and build-qt.sh share, sourced by both: a progress line per
# stage, an error that ends the script, and a command run as root.
# The sourcing script sets `stages` (how many) and `stage_name` (its prefix).

stage() {
  echo "== ${stage_name}[$1/$stages] $2"
}

fail() {
  echo "$(basename "$0"): $*" >&2
  exit 1
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  else
    sudo "$@"
  fi
}
