#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets everything up, builds every configuration and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh all

# Every C++ file of the tree as .clang-format has it.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

jobs=$(nproc)
# The Windows build's tests run under wine64 in a prefix of their own, made
# by their first test and removed at the end.
winetemp=$(mktemp -d)
export WINEPREFIX="$winetemp/prefix" WINEDEBUG=-all
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$winetemp"' EXIT

for preset in default asan fuzz windows; do
  echo "=== $preset ==="
  options=()
  if [ "$preset" = windows ]; then
    # Qt and QScintilla for Windows, built once into a cache outside the clone.
    windowsqt=$(bash scripts/windowsqt.sh)
    options=(-DTESTBENCH_WINDOWS_QT="$windowsqt")
  fi
  cmake --preset "$preset" "${options[@]}" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
# The Windows console's install folder, packed, and beside it the project's
# source package.
(cd build/windows && cpack && cpack --config CPackSourceConfig.cmake)
# The Debian packages of the console with the library and of its development
# files: their tests install them on this machine, start the program and
# remove them again (as root).
echo "=== package ==="
cmake --preset package >/dev/null
cmake --build --preset package -j "$jobs"
ctest --preset package
(cd build/package && cpack -G DEB)
