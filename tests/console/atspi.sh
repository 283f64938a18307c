#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the program with Qt's accessibility bridge on, in a D-Bus session of
# its own (dbus-run-session starts the AT-SPI bus on demand), and lets
# atspi.py read it as a screen reader would. Run under xvfb-run.
#   atspi.sh <testbench> [--check]
set -euo pipefail
program=$1
shift
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -z "${ATSPI_INSIDE:-}" ]; then
  exec env ATSPI_INSIDE=1 dbus-run-session -- bash "$0" "$program" "$@"
fi
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT
/usr/bin/python3 "$(dirname "$0")/atspi.py" "$@"
