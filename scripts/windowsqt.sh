#!/usr/bin/env bash
# Builds Qt's base modules and QScintilla for 64-bit Windows (mingw-w64, posix
# threads) from Debian's own source packages, the versions of the installed
# Linux Qt, whose tools (moc, rcc, uic) the cross build runs.
#
# The result goes into a cache outside the clone, one folder per versions and
# build options, and is reused when its build finished. Progress goes to
# stderr; the last line on stdout is the prefix to give the windows preset:
#
#   cmake --preset windows -DTESTBENCH_WINDOWS_QT="$(bash scripts/windowsqt.sh)"
#
# Safe to run again: finished steps are skipped, a failed one starts over.
set -euo pipefail

jobs=${TESTBENCH_JOBS:-$(nproc)}
triplet=x86_64-w64-mingw32
cacheroot=${TESTBENCH_WINDOWS_QT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/testbench/windowsqt}
started=$SECONDS

say() { printf 'windowsqt.sh [%dm%02ds] %s\n' $(((SECONDS - started) / 60)) $(((SECONDS - started) % 60)) "$*" >&2; }
fail() { say "FAILED: $*"; exit 1; }

sourceversion() {
  dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || fail "$1 is not installed; run scripts/setup.sh first"
}
qtversion=$(sourceversion qt6-base-dev)
qsciversion=$(sourceversion libqscintilla2-qt6-dev)
compiler=$(${triplet}-g++-posix -dumpfullversion) || fail "${triplet}-g++-posix is missing; run scripts/setup.sh first"
hostcmake=/usr/lib/$(gcc -print-multiarch)/cmake

# Only the modules the console and its tests use: Core, Gui, Widgets,
# PrintSupport (QScintilla's printing) and Test. OpenGL stays on (as dynamic
# OpenGL) because the windows platform plugin of 6.4 does not compile without
# it; tablet events go because Debian's tarball has no wintab.h. No plugin
# the install folder leaves out is built: not the direct2d platform (the
# console draws with the windows one, its tests with offscreen; Direct 2D
# itself stays, as QtGui's DirectWrite font engine comes with it), nor the
# image formats other than the PNG that QtGui reads itself.
qtoptions=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF -DFEATURE_vulkan=OFF -DFEATURE_tabletevent=OFF
  -DFEATURE_printsupport=ON -DFEATURE_testlib=ON
  -DFEATURE_direct2d1_1=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF
)
qscioptions=(CONFIG+=release)
optionshash=$(printf '%s\n' "${qtoptions[@]}" "${qscioptions[@]}" "$compiler" | sha256sum | cut -c1-12)
key="qt${qtversion}-qsci${qsciversion}-gcc${compiler}-${optionshash}"
home="$cacheroot/$key"
prefix="$home/prefix"
work="$home/work"
logs="$home/logs"

if [ -f "$home/complete" ]; then
  say "reusing $prefix"
  echo "$prefix"
  exit 0
fi

mkdir -p "$work" "$logs"
exec 9>"$home/lock"
flock 9 # one build per folder at a time; a second run waits, then reuses it
if [ -f "$home/complete" ]; then
  say "reusing $prefix, built while this run waited"
  echo "$prefix"
  exit 0
fi

# Sets cpu to the processor time (user and system) that the finished steps
# took, in whole seconds: the figure that tells how long a machine with fewer
# cores would take. The shell's own times builtin, not in a subshell, whose
# count would start from nothing.
readcpu() {
  times >"$work/.times"
  cpu=$(awk 'NR == 2 { for (i = 1; i <= 2; i++) { split($i, t, "m"); total += t[1] * 60 + t[2] } printf "%d", total }' "$work/.times")
}

# Runs one step once: its output goes to a log of its own, which the failure
# message names.
step() {
  local name=$1
  shift
  if [ -f "$work/.done-$name" ]; then
    say "$name: done before"
    return
  fi
  say "$name: started (log $logs/$name.log)"
  local cpu before
  readcpu
  before=$cpu
  # In the background, so that set -e holds inside the step.
  "$@" >"$logs/$name.log" 2>&1 &
  if ! wait $!; then
    tail -n 20 "$logs/$name.log" >&2
    fail "$name, see $logs/$name.log"
  fi
  touch "$work/.done-$name"
  readcpu
  cpu=$((cpu - before))
  say "$name: done, processor time $((cpu / 60))m$(printf %02d $((cpu % 60)))s"
}

# apt-get source needs deb-src entries: one for the suite that carries the
# installed Qt, with the same address and keyring as its deb entry.
add_sources_entry() {
  local origin uri suite keyring list=/etc/apt/sources.list.d/testbench-src.sources
  [ -f "$list" ] && return 0
  origin=$(apt-cache policy qt6-base-dev | awk '/^ \*\*\*/ {getline; print $2, $3; exit}')
  uri=${origin% *}
  suite=${origin#* }
  suite=${suite%%/*}
  [ -n "$uri" ] && [ -n "$suite" ] || { echo "no archive carries the installed qt6-base-dev"; return 1; }
  keyring=$(awk -v uri="$uri" '
    /^URIs:/ { u = $2 } /^Signed-By:/ { k = $2 }
    /^$/ { if (u == uri && k != "") { print k; found = 1; exit } u = ""; k = "" }
    END { if (!found && u == uri && k != "") print k }' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
  if [ "$(id -u)" -ne 0 ]; then
    echo "adding a deb-src entry needs root"
    return 1
  fi
  {
    echo "Types: deb-src"
    echo "URIs: $uri"
    echo "Suites: $suite"
    echo "Components: main"
    [ -n "$keyring" ] && echo "Signed-By: $keyring"
  } >"$list"
  apt-get update -q
}

fetch_sources() {
  if ! apt-get source --print-uris qt6-base="$qtversion" >/dev/null 2>&1; then
    add_sources_entry
  fi
  rm -rf "$work/src.partial"
  mkdir -p "$work/src.partial"
  (cd "$work/src.partial" && apt-get source -q qt6-base="$qtversion" qscintilla2="$qsciversion")
  rm -rf "$work/src"
  mv "$work/src.partial" "$work/src"
}

# The project's own toolchain file: the posix compilers, whose runtime DLLs
# (libstdc++, libgcc_s, winpthread) Qt links, so that the programs on it
# share one C++ runtime with it. It is not part of the cache key: what it
# adds for the project (pkg-config, wine) changes nothing in Qt's build.
toolchain=$(cd "$(dirname "$0")/.." && pwd)/cmake/mingw-w64-x86_64.cmake

configure_qt() {
  rm -rf "$work/qtbase-build"
  cmake -G Ninja -S "$(echo "$work"/src/qt6-base-*/)" -B "$work/qtbase-build" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$hostcmake" \
    "${qtoptions[@]}"
}

# Ninja's log of the build's commands and their times stays with the logs.
build_qt() {
  cmake --build "$work/qtbase-build" -j "$jobs"
  cp "$work/qtbase-build/.ninja_log" "$logs/qtbase-build.ninja_log"
}

install_qt() {
  rm -rf "$prefix"
  cmake --install "$work/qtbase-build"
}

# QScintilla's qmake project, through the cross Qt's qmake, with the posix
# compilers. Only its library and headers are installed into the prefix: its
# qmake feature file would go into the host's Qt.
build_qsci() {
  printf 'CROSS_COMPILE = %s-\n' "$triplet" >"$prefix/mkspecs/qdevice.pri"
  local src
  src=$(echo "$work"/src/qscintilla2-*/src)
  mkdir -p "$work/qsci-build"
  cd "$work/qsci-build"
  "$prefix/bin/qmake" "$src/qscintilla.pro" "${qscioptions[@]}" \
    QMAKE_CC=${triplet}-gcc-posix QMAKE_CXX=${triplet}-g++-posix \
    QMAKE_LINK=${triplet}-g++-posix QMAKE_LINK_C=${triplet}-gcc-posix
  make -j "$jobs"
  make -f Makefile.Release install_target install_header
  # The loader looks for DLLs beside the programs, as Qt's own are in bin.
  if [ -f "$prefix/lib/qscintilla2_qt6.dll" ]; then
    mv "$prefix/lib/qscintilla2_qt6.dll" "$prefix/bin/"
  fi
  test -f "$prefix/bin/qscintilla2_qt6.dll"
}

say "building Qt $qtversion and QScintilla $qsciversion for Windows with $jobs jobs into $home"
step sources fetch_sources
step qtbase-configure configure_qt
step qtbase-build build_qt
step qtbase-install install_qt
step qscintilla build_qsci

touch "$home/complete"
rm -rf "$work"
ln -sfn "$key" "$cacheroot/current"
say "done: $prefix"
echo "$prefix"
