#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages of one group:
#   console  what building and running the console takes (scripts/run.sh)
#   all      that and what the tests, the benchmarks, the fuzz and Windows
#            builds and the tree's tools take (scripts/test.sh); the default
# With --dry-run it only lists the packages of the group that are missing.
# Safe to run again: nothing is installed when nothing is missing.
set -euo pipefail

usage="usage: setup.sh [console|all] [--dry-run]"
group=all
dryrun=false
for arg in "$@"; do
  case "$arg" in
    console | all) group=$arg ;;
    --dry-run) dryrun=true ;;
    *) echo "setup.sh: unknown argument '$arg'; $usage" >&2; exit 2 ;;
  esac
done

# Building the console and the library, and showing the console: its fonts,
# and the virtual X server for a machine without a display.
console=(
  build-essential g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins
  libqscintilla2-qt6-dev
  libgcrypt20-dev libfontconfig-dev libxcb1-dev
  # qvcheck's SHA-256, apart from the libgcrypt of a build it checks
  nettle-dev
  fonts-liberation fonts-dejavu-core
  xvfb xauth
)

# Everything else: clang for the fuzz build, the X tools of the window tests
# (python3 sends the close request of the real-window operations test),
# the benchmarks' rivals, mingw-w64 and wine64 for the Windows build, and
# imagemagick for pictures of the window.
tests=(
  git clang libclang-rt-14-dev clang-format
  x11-utils xdotool python3 imagemagick
  age openssl coreutils util-linux
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libgcrypt-mingw-w64-dev mingw-w64-tools
  wine64 icoutils doctest-dev
  # The Windows installer: wixl builds the MSI from WiX source on Linux;
  # msitools reads it back in its test.
  wixl msitools
  # Profiling the start-up and the first scroll.
  linux-perf valgrind
  # The Windows console's window test reads what it copies, under wine.
  xclip
  # The window read as a screen reader reads it: AT-SPI in a D-Bus session.
  at-spi2-core python3-pyatspi dbus
  # The Linux package's checks; man-db shows the man page that a test
  # compares with --help.
  lintian appstream dpkg-dev man-db
  # The release: dscverify and dcmd (devscripts) check and list the Debian
  # source packages of its source archive; gnupg and osslsigncode sign it.
  devscripts gnupg osslsigncode
)

packages=("${console[@]}")
[ "$group" = all ] && packages+=("${tests[@]}")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if $dryrun; then
  [ ${#missing[@]} -eq 0 ] || printf '%s\n' "${missing[@]}"
  exit 0
fi
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "setup.sh: missing packages (${missing[*]}); run it as root to install them" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
