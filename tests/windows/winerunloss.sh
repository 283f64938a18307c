#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# winerun.sh when the wine server goes down under a running program: the
# program is stopped and run once more on a new server, and the run fails
# when that server goes down too. In a wine prefix of its own.
# Run as: winerunloss.sh <wine64> <a doctest program that runs for seconds>
set -euo pipefail
wine=$1 program=$2
winerun=(bash "$(dirname "$0")/winerun.sh" "$wine")
work=$(mktemp -d)
export WINEPREFIX=$work/wine
trap '"${winerun[@]}" stop; rm -rf "$work"' EXIT
fail() { echo "winerunloss: $*"; cat "$work/output"; exit 1; }

# The program running in this prefix (other tests may run it in theirs).
programpid() {
  local p
  for p in $(pgrep -f "^$program" || true); do
    if tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
      echo "$p"
      return
    fi
  done
}

# The server goes down (as when it crashes) once the program runs, and
# again after each new start when $1 is 2.
run() { # losses
  local runs=0 seen="" pid server
  "${winerun[@]}" run "$program" >"$work/output" 2>&1 &
  local winerunpid=$!
  while [ "$runs" -lt "$1" ] && kill -0 "$winerunpid" 2>/dev/null; do
    pid=$(programpid)
    server=$("${winerun[@]}" server || true)
    if [ -n "$pid" ] && [ "$pid" != "$seen" ] && [ -n "$server" ]; then
      seen=$pid
      kill -SEGV "$server"
      runs=$((runs + 1))
    fi
    sleep 0.1
  done
  wait "$winerunpid"
}

"${winerun[@]}" start
code=0
run 1 || code=$?
[ "$code" -eq 0 ] || fail "one loss: exit code $code, wanted 0 from the second run"
grep -q '^winerun: the wine server (process [0-9]*) went down during the run' "$work/output" ||
  fail "one loss: the loss was not reported"
grep -q '^winerun: running it once more on a new server$' "$work/output" || fail "one loss: no second run"
[ "$(grep -c '^\[doctest\] Status: SUCCESS!' "$work/output")" -eq 1 ] ||
  fail "one loss: the second run's closing line is not there once"

code=0
run 2 || code=$?
[ "$code" -eq 1 ] || fail "two losses: exit code $code, wanted 1"
grep -q '^winerun: the wine server went down again: the run counts as failed$' "$work/output" ||
  fail "two losses: not reported"
! grep -q '^\[doctest\] Status: SUCCESS!' "$work/output" || fail "two losses: a closing line passed through"
echo "winerunloss: one loss ran the program once more, two failed the run"
