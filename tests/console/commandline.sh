#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program's command line: --help and --version print and end without a
# display; Qt's own options reach Qt (the window then shows, offscreen, and
# the program quits once it has); anything else is refused with exit code 2
# and a message naming it.
#   commandline.sh [--merged] <version> <library> <program> (or a launcher and
#   its arguments, the program last: winerun.sh's run on Windows)
# <library>: what --version must name of the library file the loader took.
# --merged: the launcher hands on stdout and stderr as one stream (winerun.sh
# does), so each text is looked for in both.
set -euo pipefail
merged=false
[ "$1" = --merged ] && { merged=true; shift; }
version=$1
library=$2
shift 2
program=("$@")
# No display at all: help and version must not need one.
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb TESTBENCH_QUIT_AFTER_SHOW=1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
# arguments | exit code | stream | text the stream must hold
while IFS='|' read -r arguments code stream wanted; do
  read -ra argv <<<"$arguments"
  set +e
  timeout 120 "${program[@]}" "${argv[@]}" >"$work/out" 2>"$work/err"
  got=$?
  set -e
  if [ "$got" != "$code" ]; then
    echo "commandline: '$arguments' ended with $got, wanted $code: $(cat "$work/err")"
    fail=1
  fi
  wanted=${wanted//VERSION/$version}
  wanted=${wanted//LIBRARY/$library}
  if $merged; then
    cat "$work/err" >>"$work/out"
    stream=out
  fi
  if ! grep -qF -- "$wanted" "$work/$stream"; then
    echo "commandline: '$arguments' printed no \"$wanted\" on std$stream: $(cat "$work/$stream")"
    fail=1
  fi
done <<'CASES'
--help|0|out|-v, --version
-h|0|out|Usage:
--version|0|out|testbench VERSION
-v|0|out|testbench VERSION
--version|0|out|LIBRARY, version 1.0.0.
--bogus|2|err|testbench: Unknown option 'bogus'.
-x|2|err|Unknown option 'x'.
--help-all|2|err|Unknown option 'help-all'.
-platform offscreen|0|out|shown
-platform offscreen -style Fusion -reverse -qwindowgeometry 800x600+10+10 -qwindowtitle Other|0|out|shown
-style=Fusion --platform offscreen -widgetcount|0|out|shown
-platform offscreen -style NoSuchStyle|0|err|invalid style override 'NoSuchStyle'
-platform offscreen --version|0|out|testbench VERSION
-style Fusion --help|0|out|Usage:
-platform offscreen -display :0|2|err|testbench: Unknown option 'display'.
-style Fusion --bogus|2|err|Unknown option 'bogus'.
-styles Fusion|2|err|Unknown option 'styles'.
--platform=offscreen|2|err|Option '--platform' takes its value as the next argument.
-platform|2|err|Missing value after '-platform'.
report.bin|2|err|Unexpected argument 'report.bin'.
--version extra|2|err|Unexpected argument 'extra'.
--|2|err|No option given.
CASES
exit "$fail"
