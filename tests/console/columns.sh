#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A program's text in a terminal of a given width, as a user reads it
# there: every line it shows fits the width less its last column (which a
# Windows console fills only to move on to the next line), and the text,
# its line breaks and runs of blanks read as one blank, holds the sentence
# given, whole: broken at blanks, nothing cut or split.
# Run as: columns.sh <columns> <sentence> <program> [argument...]
set -euo pipefail
columns=$1 sentence=$2
shift 2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "columns: $*"; exit 1; }
export LANG=C.UTF-8
set +e
timeout 240 script -qec "stty cols $columns rows 50; $(printf '%q ' "$@")" "$work/typescript" >/dev/null 2>&1
code=$?
set -e
[ "$code" = 0 ] || fail "$* ended with $code: $(cat "$work/typescript")"
# What the terminal shows: lines end in CR LF, a line overwritten from its
# start shows its last text, and wine's console draws a blank as a step
# right and sends other escapes.
shown=$(sed -e '1d' -e '/^Script done/d' -e 's/\x1b\[1C/ /g' -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' \
  -e 's/\r*$//' -e 's/.*\r//' "$work/typescript")
printf '%s\n' "$shown"
long=$(awk -v most=$((columns - 1)) 'length($0) > most' <<<"$shown")
[ -z "$long" ] || fail "lines wider than $((columns - 1)) columns: $long"
joined=$(tr -s ' \n' '  ' <<<"$shown")
grep -qF -- "$sentence" <<<"$joined" || fail "no \"$sentence\" in: $joined"
