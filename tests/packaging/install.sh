#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# cmake --install of a build, whatever targets it built, into a folder of its
# own: the program, the library with its header and development files, the
# desktop files; the binaries stripped; the installed program starts on the
# installed library.
#   install.sh <build folder> <version>
set -euo pipefail
build=$1
version=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install.sh: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" > "$prefix.log" 2>&1 || { cat "$prefix.log"; rm -f "$prefix.log"; fail "cmake --install failed"; }
rm -f "$prefix.log"
libdir=$(cd "$prefix" && find lib* -name 'libqorvex.so.1' -printf '%h\n' | head -1)
[ -n "$libdir" ] || fail "no libqorvex.so.1 installed"
for file in bin/testbench "$libdir/libqorvex.so.1" "$libdir/libqorvex.so" include/qorvex.h \
  "$libdir/pkgconfig/qorvex.pc" "$libdir/cmake/Qorvex/QorvexConfig.cmake" \
  share/applications/org.testbench.testbench.desktop share/metainfo/org.testbench.testbench.metainfo.xml \
  share/man/man1/testbench.1.gz share/icons/hicolor/16x16/apps/testbench.png \
  share/icons/hicolor/256x256/apps/testbench.png share/icons/hicolor/scalable/apps/testbench.svg \
  share/doc/testbench/README.md; do
  [ -e "$prefix/$file" ] || fail "$file is not installed"
done
for binary in "$prefix"/bin/* "$prefix/$libdir"/libqorvex.so.1.*; do
  if readelf -S "$binary" | grep -q '\.debug_info\|\.symtab'; then
    fail "$(basename "$binary") keeps its debug information or symbol table"
  fi
done
# Found through the program's own search path, not the build tree's; a
# build for /usr has none, the library being where the loader looks.
search=()
readelf -d "$prefix/bin/testbench" | grep -q 'RUNPATH\|RPATH' || search=(LD_LIBRARY_PATH="$prefix/$libdir")
shown=$(env -u LD_LIBRARY_PATH "${search[@]}" "$prefix/bin/testbench" --version) ||
  fail "the installed program does not start"
[[ $shown == *"$version"* ]] || fail "--version said: $shown"
echo "install.sh: installed, stripped and started from $prefix"
