#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command with a CPU load of its own beside it: one busy process a
# core, started here and ended with the command, whose exit code it gives.
# Usage: loaded.sh COMMAND [ARGUMENT...]
set -u
busy=
cores=$(nproc)
while [ "$cores" -gt 0 ]; do
  sh -c 'while :; do :; done' &
  busy="$busy $!"
  cores=$((cores - 1))
done
# shellcheck disable=SC2086 # one process id a word
trap 'kill $busy 2>/dev/null' EXIT INT TERM
"$@"
