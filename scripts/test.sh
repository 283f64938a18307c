#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets everything up, builds every configuration and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
# Every process of the run carries this mark, by which scripts/leftovers.sh
# finds those still alive at the end; it also compares the home with how
# it was now.
export TESTBENCH_RUN="testbench-test-$$-$(date +%s%N)"
home=$(mktemp)
bash scripts/leftovers.sh start "$home"
# The Windows build's tests run under wine64 in a prefix of their own, made
# by their first test and removed at the end.
winetemp=$(mktemp -d)
export WINEPREFIX="$winetemp/prefix" WINEDEBUG=-all
# However the run ends: the wine servers of the prefixes of the tests
# (qvcheck's has its own) ended with their programs before the prefix goes,
# then what the run left looked for.
finish() {
  local code=$? prefix
  # A Qt build still running when the run ends early ends with it.
  if [ -n "${windowsqtpid:-}" ] && kill -0 "$windowsqtpid" 2>/dev/null; then
    kill -- -"$windowsqtpid" 2>/dev/null || true
    wait "$windowsqtpid" 2>/dev/null || true
  fi
  rm -f "${windowsqtlog:-}" "${windowsqtlog:+$windowsqtlog.prefix}"
  for prefix in "$WINEPREFIX" build/windows/tests/qvcheck/wine; do
    [ -d "$prefix" ] || continue
    WINEPREFIX=$(realpath "$prefix") bash tests/windows/winerun.sh /usr/lib/wine/wine64 stop || code=1
  done
  rm -rf "$winetemp"
  bash scripts/leftovers.sh check "$home" || code=1
  rm -f "$home"
  exit "$code"
}
trap finish EXIT

bash scripts/setup.sh all

# Every C++ file of the tree as .clang-format has it.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

jobs=$(nproc)

# Qt and QScintilla for Windows, built once into a cache outside the clone:
# a cold cache takes most of an hour on two cores, so the build starts now,
# beside the Linux builds and their tests, and is waited for before the
# Windows build.
windowsqtlog=$(mktemp)
setsid bash scripts/windowsqt.sh >"$windowsqtlog.prefix" 2>"$windowsqtlog" &
windowsqtpid=$!

for preset in default asan fuzz windows; do
  echo "=== $preset, at ${SECONDS} s ==="
  # The default build's qvcheck self-test runs every case on each broken
  # build where there are cores for it (most of a core-minute a row), and only
  # the cases each must fail elsewhere.
  everycase=OFF
  if [ "$preset" = default ] && [ "$jobs" -ge 8 ]; then
    everycase=ON
  fi
  options=(-DTESTBENCH_QVCHECK_EVERYCASE=$everycase)
  if [ "$preset" = windows ]; then
    if ! wait "$windowsqtpid"; then
      cat "$windowsqtlog" >&2
      echo "scripts/windowsqt.sh failed" >&2
      exit 1
    fi
    options+=(-DTESTBENCH_WINDOWS_QT="$(cat "$windowsqtlog.prefix")")
  fi
  cmake --preset "$preset" "${options[@]}" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  # Built again with nothing changed, a build does nothing.
  if ! cmake --build --preset "$preset" -- -n | grep -qx "ninja: no work to do."; then
    echo "the $preset build does work when nothing changed:" >&2
    cmake --build --preset "$preset" -- -n -d explain 2>&1 | head -20 >&2
    exit 1
  fi
  ctest --preset "$preset" -j "$jobs"
done
# The Debian packages of the console with the library and of its development
# files: their tests install them on this machine, start the program and
# remove them again (as root).
echo "=== package, at ${SECONDS} s ==="
cmake --preset package >/dev/null
cmake --build --preset package -j "$jobs"
ctest --preset package
# The release files side by side in build/release: the zip, the MSI, the
# zip's complete source, the Debian packages and SHA256SUMS (signed when
# TESTBENCH_GPG_KEY and the Authenticode certificate are given).
echo "=== release, at ${SECONDS} s ==="
bash scripts/release.sh
