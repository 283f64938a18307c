#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The wine server of the tests' prefix, WINEPREFIX, and the test programs
# run on it. Each test has a home of its own, so ~/.wine is no prefix to
# share.
#
# Debian's wineserver ends the moment the last program of a prefix ends
# (-p0), and a program that connects while it goes down is cut short with
# code 0. So the tests' server is started once, persistent, and kept up
# until the run ends.
#
# Wine 8.0's server crashes when a process asks for every handle of the
# system (libgcrypt's entropy gathering does, in every process that first
# wants random bytes) while another process on the server has no handle
# yet (one just started from Linux): its loop over that empty table never
# ends. With many programs on one server that happens now and then; so the
# tests run each program "apart", on a copy of the prefix with a server of
# its own, where nothing else starts. A run whose server goes down fails,
# saying so.
#
# Run as: winerun.sh <wine64> start        a new prefix and its server, up
#         winerun.sh <wine64> stop         the server and every program on it, ended
#         winerun.sh <wine64> run <program> [argument...]
#         winerun.sh <wine64> template     a new prefix to copy, its server down
#         winerun.sh <wine64> apart <program> [argument...]
#                                          on a copy of the prefix with a server of its own
#         winerun.sh <wine64> server       the server's process number
set -uo pipefail
wine=$1 mode=$2
shift 2
wineserver=$(dirname "$wine")/wineserver
prefix=${WINEPREFIX:?winerun: WINEPREFIX names no wine prefix for the tests (scripts/test.sh makes one)}
log=$prefix/wineserver.log

# A prefix's server works in a folder named after the prefix's device and
# inode, which is how it is told from the servers of other prefixes.
serverpid() {
  local folder p
  folder=$(printf 'server-%s-%x' "$(stat -c %D "$prefix")" "$(stat -c %i "$prefix")") || return 1
  for p in $(pgrep -x 'wineserver(64|32)?'); do
    if [ "$(basename "$(readlink "/proc/$p/cwd" 2>/dev/null)")" = "$folder" ]; then
      echo "$p"
      return 0
    fi
  done
  return 1
}

# The wine processes of the prefix, its server's included: wine's own
# programs with the prefix in their environment.
prefixprograms() {
  local environ p winedir
  winedir=$(dirname "$(realpath "$wine")")
  for environ in $(grep -lsxzF "WINEPREFIX=$prefix" /proc/[0-9]*/environ); do
    p=${environ#/proc/} p=${p%/environ}
    case $(readlink "/proc/$p/exe") in "$winedir"/*) echo "$p" ;; esac
  done
}

# Debian's wine has no preloader to hold the addresses that Windows fixes
# before Linux maps anything: with the mappings placed at random, a new
# process now and then finds the shared user data's address taken ("failed
# to map the shared user data") and dies before it starts (CreateProcess:
# error 1359). Without address randomisation, which the programs it starts
# inherit, every process is laid out alike.
fixedlayout() { setarch "$(uname -m)" --addr-no-randomize "$@"; }

# A server that ended can stay a zombie: it has no folder then.
alive() { [ "$(readlink "/proc/$1/cwd" 2>/dev/null)" != "" ]; }

# Starts a persistent server unless one is up. A server that is going down
# holds the prefix a moment longer, and a new one gives way to it: tried
# again for a while.
startserver() {
  for _ in $(seq 1 100); do
    serverpid >/dev/null && return 0
    # It goes into the background once it listens; its messages go to the log.
    "$wineserver" -p </dev/null >/dev/null 2>>"$log"
    serverpid >/dev/null && return 0
    sleep 0.1
  done
  echo "winerun: no wine server for $prefix after starting one for 10 s; the end of its log, $log:"
  tail -n 20 "$log"
  return 1
}

# runonce <program> [argument...]: 0 when the program ran to its end on one
# server (its code in $code), 1 when that server went down first.
runonce() {
  local server watcher output lost
  server=$(serverpid) || { startserver && server=$(serverpid); } || return 2
  # The program's output goes through a file: wine's services, when this
  # program is the one that starts them, keep its standard error open until
  # the server ends, and a pipe to the test would never reach its end.
  output=$(mktemp)
  lost=$output.lost
  # A process group of its own (job control), so that the programs it
  # starts are stopped with it.
  set -m
  fixedlayout "$wine" "$@" >"$output" 2>&1 &
  program=$!
  set +m
  # Stopped with this script (a test's time limit), as it is in a group of
  # its own.
  trap 'kill -KILL -- "-$program" 2>/dev/null; rm -f "$output" "$lost"; exit 143' TERM INT
  (
    while alive "$server"; do sleep 0.2; done
    touch "$lost"
    kill -KILL -- "-$program" 2>/dev/null
  ) &
  watcher=$!
  wait "$program"
  code=$?
  kill "$watcher" 2>/dev/null
  wait "$watcher" 2>/dev/null
  trap - TERM INT
  # A program whose server goes down ends at once, mostly before the
  # watcher looks again.
  alive "$server" || touch "$lost"
  if [ -e "$lost" ]; then
    # Marked, so that no line of a run cut short passes for a real one.
    sed 's/^/winerun, cut short: /' "$output" | tail -n 20
    rm -f "$output" "$lost"
    echo "winerun: the wine server (process $server) went down during the run, which counts as failed;"
    echo "the end of its log, $log:"
    tail -n 5 "$log"
    return 1
  fi
  cat "$output"
  rm -f "$output"
  return 0
}

# The first program starts wine's own services, which then stay up with
# the server: done once, before the tests' programs, rather than by many
# at a time. They keep the output they are given open: not the test's.
startservices() {
  fixedlayout "$wine" cmd.exe /c exit 0 </dev/null >/dev/null 2>>"$log" && return 0
  echo "winerun: wine's services did not start; the end of $log:"
  tail -n 20 "$log"
  return 1
}

# The folders of a prefix that nothing writes into once it is made: wine's
# DLLs and assemblies, most of its size.
unwritten=(drive_c/windows/system32 drive_c/windows/winsxs)

# apart <program> [argument...]: runonce on a server of its own, in a copy
# of the prefix (one whose server is down: "template") that is removed
# afterwards. The unwritten folders' files are links to the prefix's; the
# rest is copied, since wine writes in place into a file that has other
# links, a registry file among them.
apart() {
  # Not local: the trap reads it at the end of the script.
  [ -d "$prefix/drive_c" ] || { echo "winerun: no prefix at $prefix to copy"; return 1; }
  copy=$(mktemp -d "$prefix.XXXXXX") || return 1
  serverfolder=
  trap endapart EXIT
  tar -C "$prefix" "${unwritten[@]/#/--exclude=./}" --exclude=./wineserver.log -cf - . |
    tar -C "$copy" -xf - || return 1
  for folder in "${unwritten[@]}"; do
    cp -al "$prefix/$folder" "$copy/$folder" || return 1
  done
  export WINEPREFIX=$copy
  prefix=$copy log=$copy/wineserver.log
  code=0
  startserver || return 1
  serverfolder=$(readlink "/proc/$(serverpid)/cwd")
  startservices && runonce "$@" || return 1
  return "$code"
}

# The copy's server and programs ended, then its server's folder beside
# the other servers' and the copy removed.
endapart() {
  WINEPREFIX=$copy bash "$0" "$wine" stop
  [ -z "$serverfolder" ] || rm -rf "$serverfolder"
  rm -rf "$copy"
}

case $mode in
start)
  # A server left by an earlier run would never end: wineboot below waits
  # for the server to end.
  "$wineserver" -k 2>/dev/null || true
  # wineboot's own server goes down a moment after wineboot returns: wait
  # for it, so that it takes no program with it.
  "$wine" wineboot --init >/dev/null 2>&1 || { echo "winerun: wineboot --init failed"; exit 1; }
  "$wineserver" -w
  for _ in $(seq 1 100); do
    serverpid >/dev/null || break
    sleep 0.1
  done
  startserver && startservices || exit 1
  ;;
stop)
  # The server goes with every program on it, wine's services and devices
  # among them, before the prefix may be removed. Programs whose server
  # went down earlier (a crash, a test's kill) stay up with no server for
  # good: they are ended here too.
  "$wineserver" -k 2>/dev/null || true
  SECONDS=0
  while serverpid >/dev/null; do
    [ "$SECONDS" -lt 10 ] || { echo "winerun: the wine server of $prefix still up 10 s after -k"; exit 1; }
    sleep 0.1
  done
  left=$(prefixprograms)
  if [ -n "$left" ]; then
    echo "winerun: wine programs of $prefix left without a server, now ended:"
    for p in $left; do echo "  $p $(tr '\0' ' ' 2>/dev/null <"/proc/$p/cmdline")"; done
    kill -KILL $left 2>/dev/null
  fi
  SECONDS=0
  while [ -n "$(prefixprograms)" ]; do
    [ "$SECONDS" -lt 10 ] || { echo "winerun: wine programs of $prefix still running 10 s after a kill"; exit 1; }
    sleep 0.1
  done
  ;;
template)
  bash "$0" "$wine" start && bash "$0" "$wine" stop
  ;;
server)
  serverpid
  ;;
run)
  code=0
  runonce "$@" || exit 1
  exit "$code"
  ;;
apart)
  apart "$@"
  ;;
*)
  echo "winerun: unknown mode $mode"
  exit 2
  ;;
esac
