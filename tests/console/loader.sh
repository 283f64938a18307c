#!/usr/bin/env bash
# The loader refuses to start the program when libqorvex.so.1 cannot be
# found; with the library where the program looks for it, it starts.
set -euo pipefail
program=$1
library=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The program looks for the library in ../qorvex beside its own folder.
mkdir -p "$work/console"
cp "$program" "$work/console/testbench"
export QT_QPA_PLATFORM=offscreen TESTBENCH_QUIT_AFTER_SHOW=1

set +e
output=$("$work/console/testbench" 2>&1)
code=$?
set -e
if [ "$code" -ne 127 ] || ! grep -q 'libqorvex.so.1: cannot open shared object file' <<<"$output"; then
  echo "loader: started without the library (exit $code): $output"
  exit 1
fi
if grep -q shown <<<"$output"; then
  echo "loader: the window showed without the library"
  exit 1
fi

mkdir -p "$work/qorvex"
cp -L "$library" "$work/qorvex/libqorvex.so.1"
output=$(timeout 60 "$work/console/testbench" 2>/dev/null)
if [ "$output" != shown ]; then
  echo "loader: did not start with the library beside it: $output"
  exit 1
fi
