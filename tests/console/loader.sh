#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program is bound to libqorvex.so.1 at load time: the loader refuses to
# start it when the library cannot be found or lacks one of its functions;
# with the library where the program looks for it, it starts.
# Run as: loader.sh <program> <library> <readelf> [<function>=<library lacking it> ...]
set -euo pipefail
program=$1
library=$2
readelf=$3
shift 3

dynamic=$("$readelf" -d "$program")
if ! grep -q 'NEEDED.*\[libqorvex\.so\.1\]' <<<"$dynamic"; then
  echo "loader: the program does not need libqorvex.so.1"
  exit 1
fi
if ! grep -Eq 'FLAGS.*BIND_NOW|FLAGS_1.*NOW' <<<"$dynamic"; then
  echo "loader: the program binds its functions lazily"
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The program looks for the library in ../qorvex beside its own folder.
mkdir -p "$work/console"
cp "$program" "$work/console/testbench"
export QT_QPA_PLATFORM=offscreen TESTBENCH_QUIT_AFTER_SHOW=1

# refused <what> <message>: the program does not start, and the loader says why.
refused() {
  set +e
  output=$(timeout 60 "$work/console/testbench" 2>&1)
  code=$?
  set -e
  if [ "$code" -ne 127 ] || ! grep -qF "$2" <<<"$output"; then
    echo "loader: started $1 (exit $code): $output"
    exit 1
  fi
  if grep -q shown <<<"$output"; then
    echo "loader: the window showed $1"
    exit 1
  fi
}

refused "without the library" 'libqorvex.so.1: cannot open shared object file'

mkdir -p "$work/qorvex"
for lacking in "$@"; do
  function=${lacking%%=*}
  cp -L "${lacking#*=}" "$work/qorvex/libqorvex.so.1"
  refused "with a library that lacks $function" "undefined symbol: $function"
done

cp -L "$library" "$work/qorvex/libqorvex.so.1"
output=$(timeout 60 "$work/console/testbench" 2>/dev/null)
if [ "$output" != shown ]; then
  echo "loader: did not start with the library beside it: $output"
  exit 1
fi
