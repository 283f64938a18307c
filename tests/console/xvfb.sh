#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command on an X server of its own. Xvfb takes the first free
# display itself and names it once it accepts connections, so tests started
# at the same moment, in this build or another, never share one: xvfb-run -a
# can hand two of them the same number, and the second then reaches a server
# that refuses it.
#   xvfb.sh <width>x<height> <command> [argument...]
set -euo pipefail
screen=$1
shift
folder=$(mktemp -d)
mkfifo "$folder/display"
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$folder/display" &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$folder"' EXIT
read -r display <"$folder/display" || true
if [ -z "$display" ]; then
  echo "xvfb.sh: the X server did not start" >&2
  exit 1
fi
status=0
DISPLAY=":$display" "$@" || status=$?
exit "$status"
