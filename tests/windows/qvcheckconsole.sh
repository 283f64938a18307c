#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# qvcheck in a console under wine, as a tester runs it from a terminal 80
# columns wide: the stand-in's DLLs copied into a folder whose name holds
# a blank and a non-ASCII letter. The folder's name shows intact, each case
# fits the width, and libgcrypt's notes stay out.
# Run as: qvcheckconsole.sh <wine64> <qvcheck.exe> <DLL>...
set -euo pipefail
wine=$1 qvcheck=$2
shift 2

work=$(mktemp -d)
# A prefix and server of its own: wine needs a terminal here, which
# winerun.sh's runs, whose output goes through a file, do not give.
export WINEPREFIX=$work/wine
trap 'bash "$(dirname "$0")/winerun.sh" "$wine" stop; rm -rf "$work"' EXIT
fail() { echo "qvcheckconsole: $*"; exit 1; }
"$wine" wineboot --init >/dev/null 2>&1 || fail "wineboot --init failed"
"$(dirname "$wine")/wineserver" -w

folder="$work/Prüf ordner"
mkdir "$folder"
cp "$@" "$folder/"
# script gives wine a terminal, so that qvcheck's output is a console.
export LANG=C.UTF-8
timeout 240 script -qec "stty cols 80 rows 50; $(printf '%q ' "$wine" "$qvcheck") --only 'wrongpassword.*' \
  $(printf '%q' "Z:$folder/qorvex.dll")" "$work/typescript" >/dev/null 2>&1 ||
  fail "qvcheck ended with $?: $(cat "$work/typescript")"
# What the terminal shows: wine's console draws a blank as a step right,
# lines end in CR LF and the progress line is overwritten from its start.
shown=$(sed -e '1d' -e '/^Script done/d' -e 's/\x1b\[1C/ /g' -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' \
  -e 's/\r*$//' -e 's/.*\r//' "$work/typescript")
printf '%s\n' "$shown"

grep -qF "qvcheck Z:$folder/qorvex.dll" <<<"$shown" || fail "the library's folder does not show as \"Prüf ordner\""
grep -qE '^pass +[0-9.]+ s +wrongpassword\.file +wrong password, file$' <<<"$shown" ||
  fail "no passing case line with its time, id and name"
grep -qF '2 passed, 0 failed, 0 skipped' <<<"$shown" || fail "no summary"
! grep -q 'diskperf\|NOTE' <<<"$shown" || fail "libgcrypt's note shows"
long=$(awk 'length($0) > 79' <<<"$shown")
[ -z "$long" ] || fail "lines wider than the terminal: $long"
