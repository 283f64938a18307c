#!/usr/bin/env bash
# The program's command line: --help and --version print and end without a
# display, anything else is refused with exit code 2 and a message naming it.
set -euo pipefail
program=$1
version=$2
# No display at all: help and version must not need one.
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
# arguments | exit code | stream | text the stream must hold
while IFS='|' read -r arguments code stream wanted; do
  read -ra argv <<<"$arguments"
  set +e
  timeout 60 "$program" "${argv[@]}" >"$work/out" 2>"$work/err"
  got=$?
  set -e
  if [ "$got" != "$code" ]; then
    echo "commandline: '$arguments' ended with $got, wanted $code: $(cat "$work/err")"
    fail=1
  fi
  wanted=${wanted//VERSION/$version}
  if ! grep -qF -- "$wanted" "$work/$stream"; then
    echo "commandline: '$arguments' printed no \"$wanted\" on std$stream: $(cat "$work/$stream")"
    fail=1
  fi
done <<'CASES'
--help|0|out|-v, --version
-h|0|out|Usage:
--version|0|out|testbench VERSION
-v|0|out|testbench VERSION
--bogus|2|err|testbench: Unknown option 'bogus'.
-x|2|err|Unknown option 'x'.
--help-all|2|err|Unknown option 'help-all'.
-platform offscreen|2|err|Unknown options
report.bin|2|err|Unexpected argument 'report.bin'.
--version extra|2|err|Unexpected argument 'extra'.
--|2|err|No option given.
CASES
exit "$fail"
