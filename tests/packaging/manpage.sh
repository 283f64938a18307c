#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The man page as man shows it: its options are those that --help lists, and
# its sample of --version has the lines the program prints, the library's
# path aside.
#   manpage.sh <program> <man page>
set -euo pipefail
program=$1
page=$2
fail() { echo "manpage.sh: $*" >&2; exit 1; }

shown=$(MANWIDTH=200 MANPAGER=cat man -l "$page")
options=$(sed -n '/^OPTIONS$/,/^[A-Z]/p' <<<"$shown")
# The option lines: "  -h, --help  Text" in --help, "       -h, --help" alone in the page.
helped=$(env -u DISPLAY "$program" --help | sed -n 's/^  \(-[^ ,]*\(, -[^ ,]*\)*\).*/\1/p')
paged=$(sed -n 's/^       \(-[^ ,]*\(, -[^ ,]*\)*\)$/\1/p' <<<"$options")
[ -n "$helped" ] || fail "--help lists no option"
[ "$helped" = "$paged" ] || fail "--help lists \"${helped//$'\n'/; }\", the man page \"${paged//$'\n'/; }\""

# The sample: the program's line and the library's, indented in the page.
printed=$(env -u DISPLAY "$program" --version)
sample=$(sed -n 's/^ *\(testbench [0-9].*\)$/\1/p; s/^ *\(Library: .*\)$/\1/p' <<<"$options")
withoutpath() { sed 's/^Library: .*\(, version \)/Library: PATH\1/'; }
[ "$(withoutpath <<<"$printed")" = "$(withoutpath <<<"$sample")" ] ||
  fail "--version prints \"${printed//$'\n'/; }\", the man page shows \"${sample//$'\n'/; }\""
echo "manpage.sh: options ${helped//$'\n'/; }; --version as printed"
