#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test program under wine and passes only when it exits with 0 and
# has printed the line its test framework ends a run without failures with.
# A wine program cut short (by a wine server going down, say) exits with 0
# too, without having run its cases; the line proves that it ran them.
# Run as: finished.sh <extended regex of the line> <wine> <program> [argument...]
set -uo pipefail
line=$1
shift

output=$(mktemp)
trap 'rm -f "$output"' EXIT
"$@" 2>&1 | tee "$output"
code=${PIPESTATUS[0]}
if [ "$code" -ne 0 ]; then
  exit "$code"
fi
# Windows programs end their lines with CR LF.
if ! tr -d '\r' <"$output" | grep -Eq "$line"; then
  echo "finished.sh: exit code 0, but no line matching \"$line\": the run did not finish without failures"
  exit 1
fi
