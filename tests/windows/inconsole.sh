#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A command that runs a Windows program itself (through wine, in a terminal
# it makes), with a wine prefix and a server of its own: winerun.sh's runs
# hand the program's output on through a file, which is no console.
# Run as: inconsole.sh <wine64> <command> [argument...]
set -euo pipefail
wine=$1
shift
here=$(dirname "$0")
work=$(mktemp -d)
export WINEPREFIX=$work/wine
trap 'bash "$here/winerun.sh" "$wine" stop; rm -rf "$work"' EXIT
bash "$here/winerun.sh" "$wine" start || { echo "inconsole: no wine prefix"; exit 1; }
"$@"
