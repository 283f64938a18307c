#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# winerun.sh when the wine server goes down under a running program: the
# program is stopped and the run fails, saying why; no line of the run cut
# short passes for a real one. Both on the prefix's server and apart, on a
# copy's, which is removed. In a wine prefix of its own.
# Run as: winerunloss.sh <wine64> <a doctest program that runs for seconds>
set -euo pipefail
wine=$1 program=$2
winerun=(bash "$(dirname "$0")/winerun.sh" "$wine")
work=$(mktemp -d)
export WINEPREFIX=$work/wine
trap '"${winerun[@]}" stop; rm -rf "$work"' EXIT
fail() { echo "winerunloss: $*"; cat "$work/output"; exit 1; }

# The prefix of the program running here (other tests may run it in
# theirs): this one, or in apart mode its copy beside it.
programprefix() {
  local p found
  for p in $(pgrep -f "^$program" || true); do
    if found=$(tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null |
      grep -xE "WINEPREFIX=$WINEPREFIX(\.[A-Za-z0-9]{6})?"); then
      echo "${found#WINEPREFIX=}"
      return
    fi
  done
}

# The server goes down (as when it crashes) once the program runs.
"${winerun[@]}" start
for mode in run apart; do
  "${winerun[@]}" "$mode" "$program" >"$work/output" 2>&1 &
  winerunpid=$!
  while kill -0 "$winerunpid" 2>/dev/null; do
    running=$(programprefix)
    server=$([ -z "$running" ] || WINEPREFIX=$running "${winerun[@]}" server || true)
    if [ -n "$server" ]; then
      kill -SEGV "$server"
      break
    fi
    sleep 0.1
  done
  code=0
  wait "$winerunpid" || code=$?
  [ "$code" -eq 1 ] || fail "$mode: exit code $code, wanted 1"
  grep -q '^winerun: the wine server (process [0-9]*) went down during the run, which counts as failed;$' \
    "$work/output" || fail "$mode: the loss was not reported"
  ! grep -q '^\[doctest\] Status: SUCCESS!' "$work/output" || fail "$mode: a closing line passed through"
  [ "$mode" = run ] || [ -z "$(ls -d "$WINEPREFIX".?????? 2>/dev/null)" ] || fail "apart: the prefix's copy is left"
done
echo "winerunloss: the server's loss failed the run, in both modes"
