#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The zip as cpack makes it: every file in it has a row in NOTICES.txt, and
# every licence file named there is in it and not empty; its text files have
# CRLF line ends and .txt names; the third-party code that Qt builds into its
# DLLs is credited (the parts below); winpthreads' licence is the one that
# Debian's copyright file gives its files.
#   zipnotices.sh <build folder> <scratch folder>
set -euo pipefail
build=$1
scratch=$2
fail=0
problem() { echo "zipnotices: $*"; fail=1; }

rm -rf "$scratch"
mkdir -p "$scratch/unpacked"
(cd "$build" && cpack -G ZIP -B "$scratch" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; exit 1; }
(cd "$scratch/unpacked" && cmake -E tar xf "$scratch"/*.zip)
top=$(echo "$scratch"/unpacked/*)
cd "$top"
notices=NOTICES.txt
[ -s "$notices" ] || { echo "zipnotices: the zip has no NOTICES.txt"; exit 1; }

# The words of the notices, one a line: a file has its row when its path is
# one of them.
words=$(tr -s ' \r\n' '\n' <"$notices" | sort -u)
while IFS= read -r file; do
  grep -qxF -- "$file" <<<"$words" || problem "$file has no row in NOTICES.txt"
done < <(find . -type f -printf '%P\n' | sort)
while IFS= read -r licence; do
  [ -s "$licence" ] || problem "NOTICES.txt names $licence, which the zip lacks or is empty"
done < <(grep '^licences/' <<<"$words")

# Text: every file but the programs, DLLs and plugins.
while IFS= read -r file; do
  [[ $file == *.txt ]] || problem "$file is a text file without a .txt name"
  if grep -qv $'\r$' "$file"; then problem "$file has lines without CRLF"; fi
done < <(find . -type f ! -name '*.dll' ! -name '*.exe' -printf '%P\n' | sort)

# Parts of Qt6Gui and Qt6Core that Qt's own copies build in, by the names of
# Qt's attribution files.
for part in WebGradients LibPNG 'Freetype 2' HarfBuzz-NG PCRE2 'Data Compression Library (zlib)'; do
  grep -q "^$part |" licences/qt-thirdparty.txt || problem "licences/qt-thirdparty.txt does not credit $part"
done

# winpthreads: the licence of Debian's stanza for its files, by its SPDX name.
copyright=licences/mingw-w64.copyright.txt
debian=$(tr -d '\r' <"$copyright" | awk '/^Files: mingw-w64-libraries\/winpthreads\/\*$/ { getline; getline; print $2; exit }')
case "$debian" in
  expat) spdx=MIT ;;
  *) spdx=$debian ;;
esac
licence=$(tr -d '\r' <"$notices" | awk '$1 == "libwinpthread-1.dll" { getline; print; exit }')
[ -n "$debian" ] || problem "$copyright has no stanza for winpthreads"
[[ $licence == *", $spdx"* ]] || problem "libwinpthread-1.dll's row says \"$licence\"; Debian's copyright file: $debian"
[[ $licence != *ZPL* ]] || problem "libwinpthread-1.dll's row gives ZPL, which Debian's copyright file does not"
exit "$fail"
