#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program on a 1366 x 768 X server (run it under xvfb-run -a -s
# "-screen 0 1366x768x24"): the window, too large for the screen as drawn,
# stands wholly on it at a fixed size and scrolls; and --version on the same
# display prints and ends without showing a window.
set -euo pipefail
program=$1
version=$2

fail=0
output=$(timeout 60 "$program" --version | head -n 1)
[ "$output" = "testbench $version" ] || { echo "realwindowfit: --version printed \"$output\""; fail=1; }
if xdotool search --onlyvisible --name '^Test Qorvex DLL$' >/dev/null; then
  echo "realwindowfit: --version showed the window"
  fail=1
fi

"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT
id=$(timeout 60 xdotool search --sync --onlyvisible --name '^Test Qorvex DLL$' | head -n 1)
[ -n "$id" ] || { echo "realwindowfit: no window titled \"Test Qorvex DLL\""; exit 1; }

root=$(xwininfo -root)
info=$(xwininfo -id "$id")
field() { sed -n "s/^ *$1: *//p" <<<"$2"; }
screenwidth=$(field Width "$root") screenheight=$(field Height "$root")
left=$(field 'Absolute upper-left X' "$info") top=$(field 'Absolute upper-left Y' "$info")
width=$(field Width "$info") height=$(field Height "$info")
if ((left < 0 || top < 0 || left + width > screenwidth || top + height > screenheight)); then
  echo "realwindowfit: window ${width}x$height at $left,$top is not inside the ${screenwidth}x$screenheight screen"
  fail=1
fi
((height < 833)) || { echo "realwindowfit: window is $height high, so part of the form is off the screen"; fail=1; }
hints=$(xprop -id "$id" WM_NORMAL_HINTS)
for bound in minimum maximum; do
  grep -q "$bound size: $width by $height" <<<"$hints" ||
    { echo "realwindowfit: $bound size is not ${width}x$height: $hints"; fail=1; }
done
exit "$fail"
