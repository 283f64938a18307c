#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What a run left on the machine: files it wrote into the home, and
# processes of it still alive. The run is told by TESTBENCH_RUN, exported
# before it starts anything, which every process it starts inherits.
#
#   leftovers.sh start <snapshot>   the home as it is now, written to snapshot
#   leftovers.sh check <snapshot>   fails naming each path of the home added,
#                                   changed or removed since, and each process
#                                   of the run still alive, which it then ends
#
# The home is $HOME. A home that others write to as well (a desktop's, or
# one shared with other runs) mixes their writes in: give the run a HOME of
# its own to check it alone.
set -euo pipefail
mode=$1 snapshot=$2
: "${TESTBENCH_RUN:?leftovers: TESTBENCH_RUN names no run}"

# The one thing a run keeps in the home: the Windows Qt build that
# scripts/windowsqt.sh caches there.
kept=${XDG_CACHE_HOME:-$HOME/.cache}/testbench/windowsqt
# The clone itself, with its build folders, when it lies in the home.
clone=$(cd "$(dirname "$0")/.." && pwd)

# Every path of the home with its type, size and time of change, sorted; a
# folder's time changes with its entries, which are listed themselves.
home() {
  find "$HOME" -xdev \( -path "$kept" -o -path "$clone" \) -prune -o -type d -printf 'd - - %p\n' \
    -o -printf '%y %s %C@ %p\n' |
    sort -k4
}

# A process's parent; its name in stat may hold blanks and parentheses.
parent() {
  local stat
  stat=$(cat 2>/dev/null <"/proc/$1/stat") || return 0
  stat=${stat##*) }
  echo "${stat#* }" | cut -d' ' -f1
}

# The run's processes, but for this script, its own children and the
# processes it runs in (test.sh, the shell that started it).
processes() {
  local environ p q command
  # A zombie's environment is empty: it holds nothing.
  for environ in $(grep -lsxzF "TESTBENCH_RUN=$TESTBENCH_RUN" /proc/[0-9]*/environ); do
    p=${environ#/proc/} p=${p%/environ}
    q=$p
    while [ -n "$q" ] && [ "$q" -gt 1 ] && [ "$q" != $$ ]; do q=$(parent "$q"); done
    [ "$q" = $$ ] && continue
    q=$$
    while [ -n "$q" ] && [ "$q" -gt 1 ] && [ "$q" != "$p" ]; do q=$(parent "$q"); done
    [ "$q" = "$p" ] && continue
    # A process that is ending has given back its memory, and its command
    # line with it.
    command=$(tr '\0' ' ' 2>/dev/null <"/proc/$p/cmdline") && [ -n "$command" ] || continue
    echo "$p $command"
  done
}

case $mode in
start)
  home >"$snapshot"
  ;;
check)
  failed=0
  # The folders that hold the cache are the cache's, made with it.
  changed=$(diff "$snapshot" <(home) | sed -n 's/^[<>] [^ ]* [^ ]* [^ ]* //p' | sort -u |
    while IFS= read -r path; do [[ $kept == "$path"/* || $clone == "$path"/* ]] || printf '%s\n' "$path"; done) || true
  if [ -n "$changed" ]; then
    echo "leftovers: the run wrote into the home, $HOME (added, changed or removed):"
    sed 's/^/  /' <<<"$changed"
    failed=1
  fi
  left=$(processes)
  if [ -n "$left" ]; then
    echo "leftovers: processes of the run still alive (process number, command line), now ended:"
    sed 's/^/  /' <<<"$left"
    kill -KILL $(cut -d' ' -f1 <<<"$left") 2>/dev/null || true
    failed=1
  fi
  [ "$failed" = 0 ] && echo "leftovers: nothing written into $HOME, no process of the run left"
  exit "$failed"
  ;;
*)
  echo "leftovers: unknown mode $mode"
  exit 2
  ;;
esac
