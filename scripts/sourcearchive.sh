#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the complete corresponding source of the Windows zip, to be released
# beside it:
#   sourcearchive.sh <folder>/testbench-<version>-win64-source.tar.xz <Windows Qt prefix> <package=version>...
# The archive holds one folder of that name with
#   testbench-<version>/  the project's tree at its commit (the files git
#                         tracks, with their local changes when there are any)
#   debian/               the Debian source packages named (.dsc, .orig,
#                         .debian), as scripts/windowsqt.sh keeps or fetches them
#   windowsqt.txt         the record of the Windows Qt build: its packages,
#                         compiler and the options of both builds
#   README.txt            what is where, and how to rebuild without network
set -euo pipefail
archive=$1
qtprefix=$2
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
fail() { echo "sourcearchive.sh: $*" >&2; exit 1; }

name=$(basename "$archive" .tar.xz)
project=${name%-win64-source}
record=$qtprefix/share/testbench/notices/windowsqt.txt
[ -f "$record" ] || fail "$qtprefix has no record of its build ($record); run scripts/windowsqt.sh"
git -C "$root" rev-parse -q --verify HEAD >/dev/null ||
  fail "$root is not a git clone: the archive holds the project's tree at a commit"

work=$(cd "$(mktemp -d "$(dirname "$archive")/.sourcearchive.XXXXXX")" && pwd)
trap 'rm -rf "$work"' EXIT
top=$work/$name
mkdir -p "$top/debian"

# The tree as built: the tracked files with their local changes, gathered
# in an index of its own, so that neither the clone's index nor its lock
# is touched (tests make archives at the same time).
head=$(git -C "$root" rev-parse HEAD)
export GIT_INDEX_FILE=$work/index
git -C "$root" read-tree HEAD
git -C "$root" add -u
tree=$(git -C "$root" write-tree)
unset GIT_INDEX_FILE
if [ "$tree" = "$(git -C "$root" rev-parse "HEAD^{tree}")" ]; then
  described="commit $head"
else
  described="commit $head with local changes to its files (git tree $tree)"
fi
git -C "$root" archive --prefix="$project/" "$tree" | tar -x -C "$top"

# The Qt prefix lies in <cache>/<build>/prefix; the same cache keeps the
# other source packages.
cache=$(dirname "$(dirname "$qtprefix")")
dscs=$(TESTBENCH_WINDOWS_QT_CACHE=$cache bash "$root/scripts/windowsqt.sh" --sources "$@") ||
  fail "the source packages are not all to be had (above)"
for dsc in $dscs; do
  # shellcheck disable=SC2046 # dcmd names one file a word
  cp -- $(dcmd "$dsc") "$top/debian/"
  [ -f "$(dirname "$dsc")/addresses" ] && cp "$(dirname "$dsc")/addresses" "$top/debian/addresses"
done
cp "$record" "$top/windowsqt.txt"

{
  echo "The complete corresponding source of $project-win64.zip"
  echo
  echo "$project/  the project's tree, $described"
  echo "debian/  the Debian source packages of the other code the zip carries as object code:"
  for dsc in $dscs; do
    echo "    $(basename "$dsc" .dsc | tr _ ' ')"
  done
  echo "windowsqt.txt  how Qt and QScintilla were built for Windows: packages, compiler, options"
  echo
  echo "NOTICES.txt in the zip maps each of its files to one of these. Each .dsc verifies its files:"
  echo "    dscverify --no-sig-check debian/*.dsc"
  echo
  echo "Rebuilding on Debian 12, without network once the packages of"
  echo "$project/scripts/setup.sh are installed:"
  echo "    cd $project"
  echo "    export TESTBENCH_WINDOWS_QT_SOURCES=\$PWD/../debian TESTBENCH_WINDOWS_QT_CACHE=\$PWD/../qtcache"
  echo "    cmake --preset windows -DTESTBENCH_WINDOWS_QT=\"\$(bash scripts/windowsqt.sh)\""
  echo "    cmake --build --preset windows && (cd build/windows && cpack)"
  echo "libgcrypt and libgpg-error come built for Windows in Debian's libgcrypt-mingw-w64-dev and"
  echo "libgpg-error-mingw-w64-dev, made from the source packages here (dpkg-source -x, then"
  echo "dpkg-buildpackage); winpthreads likewise in mingw-w64-x86-64-dev, from mingw-w64."
} >"$top/README.txt"

# Reproducible: sorted names, no owners, the commit's time.
time=$(git -C "$root" log -1 --format=%ct "$head")
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$time" -C "$work" -cf - "$name" |
  xz -T4 -2 >"$work/archive"
mv "$work/archive" "$archive"
echo "sourcearchive.sh: $archive"
