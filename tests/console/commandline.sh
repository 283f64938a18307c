#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program's command line: --help and --version print and end without a
# display; Qt's own options start the window (here offscreen, quitting once
# shown); anything else is refused with exit code 2 and a message naming it.
set -euo pipefail
program=$1
version=$2
# The library file the loader takes, by the name it opens.
library=$3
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
  TESTBENCH_QUIT_AFTER_SHOW=1 timeout 60 "$program" "${argv[@]}" >"$work/out" 2>"$work/err"
  got=$?
  set -e
  if [ "$got" != "$code" ]; then
    echo "commandline: '$arguments' ended with $got, wanted $code: $(cat "$work/err")"
    fail=1
  fi
  wanted=${wanted//VERSION/$version}
  wanted=${wanted//LIBRARY/$library}
  if ! grep -qF -- "$wanted" "$work/$stream"; then
    echo "commandline: '$arguments' printed no \"$wanted\" on std$stream: $(cat "$work/$stream")"
    fail=1
  fi
done <<'CASES'
--help|0|out|-v, --version
-h|0|out|Usage:
--version|0|out|testbench VERSION
-v|0|out|testbench VERSION
--version|0|out|Library: LIBRARY, version 1.0.0.
-platform offscreen|0|out|shown
-platform offscreen -style Fusion -reverse -qwindowgeometry 1200x900+0+0|0|out|shown
-style=Fusion --platform offscreen -qwindowtitle other|0|out|shown
--platform=offscreen|2|err|Option '--platform' takes its value as the next argument.
-style Fusion --version|0|out|testbench VERSION
-platform|2|err|Missing value after '-platform'.
--bogus|2|err|testbench: Unknown option 'bogus'.
-x|2|err|Unknown option 'x'.
--help-all|2|err|Unknown option 'help-all'.
-styles Fusion|2|err|Unknown option 'styles'.
report.bin|2|err|Unexpected argument 'report.bin'.
--version extra|2|err|Unexpected argument 'extra'.
--|2|err|No option given.
CASES
exit "$fail"
