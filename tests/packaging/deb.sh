#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian packages as a user meets them: cpack makes them, lintian finds no
# error in them, apt-get installs them on this machine, the installed program
# opens its window on a virtual X server, a C program builds against the
# development package through pkg-config and through CMake, and apt-get
# removes both again. Needs root (exit 77, a skip, without it) and a machine
# where testbench is not installed already.
#   deb.sh <build folder configured for /usr>
set -euo pipefail
build=$(cd "$1" && pwd)
[ "$(id -u)" -eq 0 ] || { echo "deb.sh: needs root, to install the packages"; exit 77; }
fail() { echo "deb.sh: $*" >&2; exit 1; }
# Another test run on this machine installs the same packages: one at a time.
exec 8>/run/lock/testbench-deb.lock
flock 8
if dpkg-query -W -f='${Status}' testbench testbench-dev 2>/dev/null | grep -q installed; then
  fail "testbench is installed on this machine already; it is left alone"
fi

work=$(mktemp -d)
installed=false
cleanup() {
  if $installed; then
    DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -q testbench-dev testbench > /dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
console=$(ls "$work"/testbench_*.deb)
dev=$(ls "$work"/testbench-dev_*.deb)

# Errors fail; warnings are shown.
lintian --tag-display-limit 0 --fail-on error "$console" "$dev" 2>&1 | grep -v 'running with root privileges' || fail "lintian found errors"
# Its dependencies: what dpkg-shlibdeps found the binaries linked to, and the
# platform plugins, which nothing links.
depends=$(dpkg-deb -f "$console" Depends)
for package in libqt6widgets6 libqscintilla2-qt6 libgcrypt20 qt6-qpa-plugins; do
  [[ $depends == *"$package"* ]] || fail "the console package does not depend on $package: $depends"
done
dpkg-deb -x "$console" "$work/content"
appstreamcli validate --no-net "$work/content/usr/share/metainfo/org.testbench.testbench.metainfo.xml" ||
  fail "the metainfo does not validate"

installed=true
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$console" "$dev" > "$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt-get install failed"; }
[ "$(command -v testbench)" = /usr/bin/testbench ] || fail "testbench is not /usr/bin/testbench"
man -w testbench > /dev/null || fail "no man page"
# The man page points to it.
[ -s /usr/share/doc/testbench/README.md ] || fail "no README.md in /usr/share/doc/testbench"
/usr/bin/testbench --version

# The window of the installed program, under a virtual X server.
cat > "$work/window.sh" <<'WINDOW'
/usr/bin/testbench &
pid=$!
found=$(timeout 60 xdotool search --sync --name 'Test Qorvex DLL' | head -1)
kill "$pid"
wait "$pid" 2>/dev/null || true
[ -n "$found" ]
WINDOW
xvfb-run -a -s "-screen 0 1920x1080x24" bash "$work/window.sh" || fail "the installed program showed no window"
echo "deb.sh: the installed program showed its window"

# Built against the development package, both ways, and run.
cat > "$work/use.c" <<'USE'
#include <qorvex.h>
#include <stdio.h>
#include <string.h>
int main(void)
{
    uint8_t plain[16] = "sixteen bytes..", coded[16], back[16];
    const char16_t password[] = u"pw";
    if (encodeMemory_qv(plain, coded, sizeof plain, password, NULL) != 0 ||
        decodeMemory_qv(coded, back, sizeof back, password, NULL) != 0 || memcmp(plain, back, sizeof plain) != 0)
        return 1;
    puts("round trip");
    return 0;
}
USE
# shellcheck disable=SC2046
cc -std=c11 -o "$work/use-pkgconfig" "$work/use.c" $(pkg-config --cflags --libs qorvex) || fail "pkg-config build failed"
"$work/use-pkgconfig" || fail "the pkg-config build does not run"
mkdir "$work/project"
cp "$work/use.c" "$work/project/"
cat > "$work/project/CMakeLists.txt" <<'PROJECT'
cmake_minimum_required(VERSION 3.25)
project(use C)
find_package(Qorvex 1 REQUIRED)
add_executable(use use.c)
target_link_libraries(use PRIVATE Qorvex::qorvex)
PROJECT
(cmake -S "$work/project" -B "$work/project/build" > /dev/null && cmake --build "$work/project/build" > /dev/null) ||
  fail "the CMake build failed"
"$work/project/build/use" || fail "the CMake build does not run"

DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -q testbench-dev testbench > "$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt-get remove failed"; }
installed=false
[ ! -e /usr/bin/testbench ] && [ ! -e /usr/lib/x86_64-linux-gnu/libqorvex.so.1 ] || fail "files left after removal"
dpkg-query -W testbench > /dev/null 2>&1 && fail "testbench still known to dpkg"
echo "deb.sh: installed, ran, built against and removed"
