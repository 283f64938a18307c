#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The start-up benchmark of the windows build under wine: bench_startup.exe
# in a new wine prefix of its own, settled before anything is timed, on an X
# server of its own. The prefix goes when it ends.
# Run as: winestartup.sh [build folder, default build/windows] [wine64]
#   [other console builds beside bench_startup.exe, timed in the same run]
set -euo pipefail
build=$(cd "${1:-build/windows}" && pwd)
wine=${2:-/usr/lib/wine/wine64}
others=("${@:3}")
wineserver=$(dirname "$wine")/wineserver
[ -x "$build/bin/bench_startup.exe" ] || { echo "winestartup: no $build/bin/bench_startup.exe; build the windows preset first" >&2; exit 1; }

work=$(mktemp -d)
export WINEPREFIX="$work/wine" WINEDEBUG=-all
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A prefix that a program makes for itself is still being set up while that
# program runs, and the wine server that wineboot starts ends a moment after
# it and takes the programs then running with it. So the prefix is made here
# and the benchmark starts only once that server has gone.
"$wine" wineboot --init >/dev/null 2>&1
"$wineserver" -w
xvfb-run -a "$wine" "$build/bin/bench_startup.exe" "${others[@]}"
