#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what the console needs, builds it in the default configuration and
# starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh console

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: there is no display to show the console on (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
  echo "run.sh: to run it on a virtual one, use: xvfb-run -a bash scripts/run.sh" >&2
  echo "run.sh: (nothing shows on this screen then; README.md, \"On a machine without a display\", says how to look at it)" >&2
  exit 1
fi

cmake --preset default >/dev/null
cmake --build --preset default --target testbench -j "$(nproc)"
exec build/default/console/testbench
