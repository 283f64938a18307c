#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Qt's base modules and QScintilla for 64-bit Windows (mingw-w64, posix
# threads) from Debian's own source packages, the versions of the installed
# Linux Qt, whose tools (moc, rcc, uic) the cross build runs.
#
# The result goes into a cache outside the clone, one folder per versions and
# build options, and is reused when its build finished. Beside it the cache
# keeps the source packages it was built from (sources/: the .dsc, .orig and
# .debian files, to be handed on with the DLLs) and writes into the prefix,
# under share/testbench/notices, a record of what made the DLLs and the
# licence files of the third-party code that Qt builds into them. Progress goes to
# stderr; the last line on stdout is the prefix to give the windows preset:
#
#   cmake --preset windows -DTESTBENCH_WINDOWS_QT="$(bash scripts/windowsqt.sh)"
#
# Safe to run again: finished steps are skipped, a failed one starts over.
#
#   windowsqt.sh --sources <package>=<version>...
# prints the .dsc of each Debian source package, one a line, with its files
# beside it: the release's source archive takes them. Those that neither the
# Qt build's sources/ nor the cache's shared sources/ folder holds are
# fetched into the latter (apt-get source), and a package that cannot be
# had is named with the reason. It builds nothing.
#
# TESTBENCH_WINDOWS_QT_SOURCES names a folder of source packages (the
# debian/ folder of the release's source archive) to take them from, with
# no network: the offline rebuild.
set -euo pipefail

jobs=${TESTBENCH_JOBS:-$(nproc)}
triplet=x86_64-w64-mingw32
cacheroot=${TESTBENCH_WINDOWS_QT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/testbench/windowsqt}
started=$SECONDS

offline=${TESTBENCH_WINDOWS_QT_SOURCES:-}
pool=$cacheroot/sources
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
sources="$home/sources"
notices="$prefix/share/testbench/notices"

mkdir -p "$home"
exec 9>"$home/lock"
flock 9 # one build per folder at a time; a second run waits, then reuses it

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

packages=(qt6-base="$qtversion" qscintilla2="$qsciversion")

# The .dsc of a source package ($1, name=version) in folder $2 whose files
# are all there with the sums it gives; nothing when it is not.
whole_package() {
  local name=${1%%=*} version=${1#*=}
  local dsc=$2/${name}_${version#*:}.dsc
  [ -f "$dsc" ] && dscverify --no-sig-check "$dsc" >/dev/null 2>&1 && echo "$dsc"
  return 0
}

# Copies the source packages named from the offline folder into $1.
copy_offline() {
  local folder=$1 package dsc
  shift
  for package in "$@"; do
    dsc=$(whole_package "$package" "$offline")
    [ -n "$dsc" ] || { echo "$offline holds no whole source package $package"; return 1; }
    # shellcheck disable=SC2046 # dcmd names one file a word
    cp -- $(dcmd "$dsc") "$folder/"
  done
}

# The source packages, downloaded once and kept.
keep_sources() {
  if [ -n "$offline" ]; then
    rm -rf "$sources.partial"
    mkdir -p "$sources.partial"
    copy_offline "$sources.partial" "${packages[@]}"
    cp "$offline/addresses" "$sources.partial/addresses" 2>/dev/null ||
      echo "(taken from $offline)" >"$sources.partial/addresses"
    rm -rf "$sources"
    mv "$sources.partial" "$sources"
    return
  fi
  if ! apt-get source --print-uris "${packages[@]}" >/dev/null 2>&1; then
    add_sources_entry
  fi
  rm -rf "$sources.partial"
  mkdir -p "$sources.partial"
  # Where the archive published them, for the record; asked before they are
  # here, as apt-get names only the files it still has to fetch.
  (cd "$sources.partial" && apt-get source --print-uris "${packages[@]}") |
    sed -n "s/^'\([^']*\)'.*/\1/p" >"$sources.partial/addresses.partial"
  (cd "$sources.partial" && apt-get source -q --download-only "${packages[@]}")
  mv "$sources.partial/addresses.partial" "$sources.partial/addresses"
  rm -rf "$sources"
  mv "$sources.partial" "$sources"
}

# Unpacks the kept packages into $1, Debian's patches applied.
unpack_sources() {
  local dsc
  mkdir -p "$1"
  for dsc in "$sources"/*.dsc; do
    (cd "$1" && dpkg-source --no-check -x "$dsc" >/dev/null 2>&1)
  done
}

fetch_sources() {
  [ -f "$sources/addresses" ] || keep_sources
  rm -rf "$work/src"
  unpack_sources "$work/src"
}

# The third-party code that Qt's own copies build into the DLLs the
# programs ship (Core, Gui, Widgets, PrintSupport and the windows platform
# and style plugins), by the names Qt's attribution files give it. Left out
# as not built here: libjpeg, pixman (ARM only), forkfd (Unix), Vulkan and
# the parts of other platforms, modules and tools.
qtthirdparty=(
  blake2 doubleconversion easing pcre2 pcre2-sljit rfc6234 sha3_endian sha3_keccak tinycbor zlib
  unicode-character-database unicode-cldr siphash md4 md5 sha1
  freetype freetype-zlib freetype-bdf freetype-pcf harfbuzz-ng icc-sRGB-color-profile libpng md4c
  grayraster smooth-scaling-algorithm xserverhelper aglfn opengl-headers opengl-es2-headers
  webgradients
)

# The record of the build and the licence files: Debian's copyright files of
# both packages, and for each third-party part of Qt its licence file and a
# line with its name, version and licence.
write_notices() {
  local src=$1
  rm -rf "$notices.partial"
  mkdir -p "$notices.partial/qt-thirdparty"
  cp "$(echo "$src"/qt6-base-*/debian/copyright)" "$notices.partial/qt6-base.copyright"
  cp "$(echo "$src"/qscintilla2-*/debian/copyright)" "$notices.partial/qscintilla2.copyright"
  python3 - "$(echo "$src"/qt6-base-*/)" "$notices.partial" "${qtthirdparty[@]}" <<'PYTHON'
import glob, json, os, shutil, sys
source, out, wanted = sys.argv[1], sys.argv[2], sys.argv[3:]
found = {}
# util/ holds the WebGradients presets that QtGui compiles in.
for path in glob.glob(os.path.join(source, "*", "**", "qt_attribution.json"), recursive=True):
    with open(path, encoding="utf-8") as f:
        entries = json.loads(f.read(), strict=False)  # some hold raw tabs
    for entry in entries if isinstance(entries, list) else [entries]:
        found.setdefault(entry.get("Id"), (os.path.dirname(path), entry))
missing = [name for name in wanted if name not in found]
if missing:
    sys.exit("no attribution for " + ", ".join(missing))
with open(os.path.join(out, "qt-thirdparty.txt"), "w", encoding="utf-8") as table:
    for name in wanted:
        folder, entry = found[name]
        licence = entry.get("LicenseId") or entry.get("License") or "public domain"
        line = f"{entry['Name']} | {entry.get('Version') or 'no version'} | {licence}"
        if entry.get("LicenseFile"):
            shutil.copyfile(os.path.join(folder, entry["LicenseFile"]), os.path.join(out, "qt-thirdparty", name + ".txt"))
            line += f" | qt-thirdparty/{name}.txt"
        else:
            line += " | no licence file: " + " ".join(entry.get("Copyright", "").split())
        table.write(line + "\n")
PYTHON
  {
    echo "Qt and QScintilla for Windows, as built by the project's scripts/windowsqt.sh"
    echo
    echo "Debian source packages:"
    echo "  qt6-base $qtversion"
    echo "  qscintilla2 $qsciversion"
    echo
    echo "Published by Debian at:"
    echo "  https://snapshot.debian.org/package/qt6-base/$qtversion/"
    echo "  https://snapshot.debian.org/package/qscintilla2/$qsciversion/"
    sed 's/^/  /' "$sources/addresses"
    echo
    echo "Files (SHA-256):"
    (cd "$sources" && sha256sum -- *.dsc *.tar.*) | sed 's/^/  /'
    echo
    echo "Compiler: ${triplet}-g++-posix $compiler"
    echo
    echo "Qt's CMake options:"
    printf '  %s\n' "${qtoptions[@]}" -DQT_HOST_PATH=/usr
    echo
    echo "QScintilla's qmake options (the qscintilla.pro of src/, through the cross Qt's qmake):"
    printf '  %s\n' "${qscioptions[@]}"
  } >"$notices.partial/windowsqt.txt"
  echo "$noticesstamp" >"$notices.partial/.stamp"
  rm -rf "$notices"
  mv "$notices.partial" "$notices"
}

# What wrote the notices, kept beside them: notices that another version of
# this script wrote, or none, are written again. The cache key leaves it
# out, as the notices change nothing in the build.
noticesstamp=$({ declare -f write_notices; printf '%s\n' "${qtthirdparty[@]}"; } | sha256sum | cut -c1-12)

# For a build that finished before the sources were kept, or whose notices
# another version of this script wrote: the sources fetched and the notices
# written from them, without building again.
complete_notices() {
  if [ ! -f "$sources/addresses" ]; then
    say "keeping the source packages in $sources"
    keep_sources >&2
  fi
  [ "$(cat "$notices/.stamp" 2>/dev/null)" = "$noticesstamp" ] && return
  say "writing the notices into $notices"
  rm -rf "$home/notices-src"
  unpack_sources "$home/notices-src"
  write_notices "$home/notices-src"
  rm -rf "$home/notices-src"
}

# The .dsc of a source package in the first of the offline folder, the Qt
# build's sources/ and the shared one that holds it whole.
located() {
  local folder dsc folders=("$sources" "$pool")
  [ -n "$offline" ] && folders=("$offline" "${folders[@]}")
  for folder in "${folders[@]}"; do
    dsc=$(whole_package "$1" "$folder")
    [ -n "$dsc" ] && break
  done
  echo "$dsc"
}

# The source packages asked for by --sources, fetched into the shared
# folder when none holds them.
print_sources() {
  local package dsc missing=()
  mkdir -p "$pool"
  exec 8>"$pool.lock"
  flock 8
  for package in "$@"; do
    dsc=$(located "$package")
    if [ -z "$dsc" ] && [ -n "$offline" ]; then
      fail "$offline holds no whole source package $package"
    elif [ -z "$dsc" ]; then
      missing+=("$package")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    say "fetching the source packages ${missing[*]} into $pool"
    apt-get source --print-uris "${missing[@]}" >/dev/null 2>&1 || add_sources_entry >&2 ||
      fail "apt has no deb-src entry for ${missing[*]}, and none could be added"
    (cd "$pool" && apt-get source -q --download-only "${missing[@]}") >&2 ||
      fail "apt-get source could not fetch ${missing[*]} (no network, or the archive no longer carries these versions: snapshot.debian.org keeps them)"
  fi
  for package in "$@"; do
    dsc=$(located "$package")
    [ -n "$dsc" ] || fail "$package was fetched but does not verify against its .dsc"
    echo "$dsc"
  done
}

if [ "${1:-}" = --sources ]; then
  shift
  print_sources "$@"
  exit 0
fi

if [ -f "$home/complete" ]; then
  complete_notices
  say "reusing $prefix"
  echo "$prefix"
  exit 0
fi
mkdir -p "$work" "$logs"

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
step notices write_notices "$work/src"

touch "$home/complete"
rm -rf "$work"
ln -sfn "$key" "$cacheroot/current"
say "done: $prefix"
echo "$prefix"
