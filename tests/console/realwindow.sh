#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program, bound to the real library, on an X server larger than
# the window (run it under xvfb-run -a -s "-screen 0 1920x1080x24"): its
# window shows with its title, its fixed client size, its place and its icon,
# and carries the class that its desktop entry names in StartupWMClass, by
# which an X11 shell ties the running window to its launcher and icon.
#   realwindow.sh <program> <desktop entry>
set -euo pipefail
program=$1
entry=$2

"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT

id=$(timeout 60 xdotool search --sync --onlyvisible --name '^Test Qorvex DLL$' | head -n 1)
[ -n "$id" ] || { echo "realwindow: no window titled \"Test Qorvex DLL\""; exit 1; }
kill -0 "$pid" || { echo "realwindow: the program ended"; exit 1; }

fail=0
expect() { # what, wanted, got
  if [ "$2" != "$3" ]; then echo "realwindow: $1 is \"$3\", wanted \"$2\""; fail=1; fi
}
info=$(xwininfo -id "$id")
field() { sed -n "s/^ *$1: *//p" <<<"$info"; }
expect width 1106 "$(field Width)"
expect height 833 "$(field Height)"
# No window manager here, so the window stands where the program put it.
expect left 619 "$(field 'Absolute upper-left X')"
expect top 126 "$(field 'Absolute upper-left Y')"

hints=$(xprop -id "$id" WM_NORMAL_HINTS)
grep -q 'minimum size: 1106 by 833' <<<"$hints" || { echo "realwindow: no fixed minimum size: $hints"; fail=1; }
grep -q 'maximum size: 1106 by 833' <<<"$hints" || { echo "realwindow: no fixed maximum size: $hints"; fail=1; }
xprop -len 1000000 -id "$id" _NET_WM_ICON | grep -q 'Icon (256 x 256)' ||
  { echo "realwindow: no 256 x 256 icon"; fail=1; }
# WM_CLASS(STRING) = "instance", "class"
class=$(xprop -id "$id" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
[ -n "$class" ] || { echo "realwindow: the window has no WM_CLASS"; fail=1; }
expect "the class of the window that $(basename "$entry") names" "$class" "$(sed -n 's/^StartupWMClass=//p' "$entry")"
exit "$fail"
