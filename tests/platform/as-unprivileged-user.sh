#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test as an unprivileged user when started as root, whom permission
# bits do not stop; as anyone else, runs it as it is.
set -eu
if [ "$(id -u)" -ne 0 ]; then
  exec "$@"
fi
exec setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"
