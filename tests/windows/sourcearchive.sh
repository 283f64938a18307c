#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The source archive and the zip as the release step makes them, archive
# first: the zip's NOTICES.txt names the archive with its SHA-256 and makes
# the written offer; each .dsc in the archive verifies its files; every
# program and DLL of the zip has its source in the archive, the Debian ones
# in the version this machine's packages were built from.
#   sourcearchive.sh <build folder> <scratch folder> <version>
set -euo pipefail
build=$1
scratch=$2
version=$3
fail=0
problem() { echo "sourcearchive: $*"; fail=1; }

rm -rf "$scratch"
mkdir -p "$scratch/zip" "$scratch/source"
name=testbench-$version-win64-source
archive=$scratch/$name.tar.xz
bash "$build/sourcearchive.sh" "$archive" >"$scratch/archive.log" 2>&1 || { cat "$scratch/archive.log"; exit 1; }
(cd "$build" && TESTBENCH_SOURCE_ARCHIVE=$archive cpack -G ZIP -B "$scratch" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log"; exit 1; }
(cd "$scratch/zip" && cmake -E tar xf "$scratch"/*.zip)
(cd "$scratch/source" && tar -xJf "$archive")
zip=$(echo "$scratch"/zip/*)
source=$scratch/source/$name
[ -d "$source" ] || { echo "sourcearchive: the archive holds no folder $name"; exit 1; }
notices=$(tr -d '\r' <"$zip/NOTICES.txt")

sum=$(sha256sum "$archive" | cut -d' ' -f1)
grep -qxF "  $name.tar.xz" <<<"$notices" || problem "NOTICES.txt does not name $name.tar.xz"
grep -qxF "  SHA-256 $sum" <<<"$notices" || problem "NOTICES.txt does not give the archive's SHA-256 $sum"
grep -q '^Written offer: for at least three years' <<<"$notices" || problem "NOTICES.txt makes no written offer"

dscs=("$source"/debian/*.dsc)
[ -f "${dscs[0]}" ] || problem "the archive holds no .dsc"
for dsc in "${dscs[@]}"; do
  dscverify --no-sig-check "$dsc" >"$scratch/dscverify.log" 2>&1 ||
    { cat "$scratch/dscverify.log"; problem "$(basename "$dsc") does not verify its files"; }
done
cmp -s <(tr -d '\r' <"$zip/sources/windowsqt.txt") "$source/windowsqt.txt" ||
  problem "the archive's windowsqt.txt is not the zip's record of the Qt build"

# The source version of the Debian package that holds a file or is named.
installed() { dpkg-query -W -f='${source:Version}' "$1"; }
holder() { dpkg -S "$1" | head -n 1 | cut -d: -f1; }
# Each program and DLL of the zip: where its source is. "project" is the
# project's tree, "exempt" a runtime whose licence asks for no source.
while IFS= read -r file; do
  case "$file" in
    testbench.exe | qvcheck.exe | qorvex.dll) package=project ;;
    Qt6*.dll | platforms/*.dll | styles/*.dll) package=qt6-base from=qt6-base-dev ;;
    qscintilla2_qt6.dll) package=qscintilla2 from=libqscintilla2-qt6-dev ;;
    libgcrypt-20.dll) package=libgcrypt20 from=$(holder "/usr/x86_64-w64-mingw32/*/$file") ;;
    libgpg-error-0.dll) package=libgpg-error from=$(holder "/usr/x86_64-w64-mingw32/*/$file") ;;
    libwinpthread-1.dll) package=mingw-w64 from=$(holder "/usr/x86_64-w64-mingw32/lib/$file") ;;
    # The GCC Runtime Library Exception.
    libstdc++-6.dll | libgcc_s_seh-1.dll) package=exempt ;;
    *) problem "no source known for $file"; continue ;;
  esac
  case "$package" in
    project)
      if [ ! -f "$source/testbench-$version/CMakeLists.txt" ] || [ ! -f "$source/testbench-$version/scripts/windowsqt.sh" ]; then
        problem "$file: the archive lacks the project's tree testbench-$version/"
      fi ;;
    exempt) ;;
    *)
      wanted=$(installed "$from")
      [ -f "$source/debian/${package}_${wanted#*:}.dsc" ] ||
        problem "$file: the archive lacks ${package}_${wanted#*:}.dsc (the source of $from)" ;;
  esac
done < <(cd "$zip" && find . -name '*.dll' -o -name '*.exe' | sed 's|^\./||' | sort)
exit "$fail"
