#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real window carries the class that its desktop entry names in
# StartupWMClass, by which an X11 shell ties the running window to its
# launcher and icon. Run it on an X server (xvfb.sh).
#   desktopidentity.sh <program> <desktop entry>
set -euo pipefail
program=$1
entry=$2

"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT

id=$(timeout 60 xdotool search --sync --onlyvisible --name '^Test Qorvex DLL$' | head -n 1)
[ -n "$id" ] || { echo "desktopidentity: no window titled \"Test Qorvex DLL\""; exit 1; }
# WM_CLASS(STRING) = "instance", "class"
class=$(xprop -id "$id" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
wanted=$(sed -n 's/^StartupWMClass=//p' "$entry")
echo "desktopidentity: window class \"$class\", StartupWMClass \"$wanted\""
[ -n "$class" ] || { echo "desktopidentity: the window has no WM_CLASS"; exit 1; }
[ "$class" = "$wanted" ] || { echo "desktopidentity: $(basename "$entry") does not name the window's class"; exit 1; }
