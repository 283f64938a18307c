#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The release step: from the windows build and the package build, once both
# are built, it makes into one folder
#   testbench-<version>-win64-source.tar.xz  the complete source of the zip,
#                                            made first: the zip's notices
#                                            name its SHA-256
#   testbench-<version>-win64.zip            the Windows install folder
#   testbench-<version>-win64.msi            its installer, when the build
#                                            has wixl
#   testbench_<version>_<arch>.deb and testbench-dev_<version>_<arch>.deb
#   SHA256SUMS                               the SHA-256 of each of them
# and signs them when a key is given:
#   TESTBENCH_GPG_KEY=<key>  a detached, ASCII-armoured GnuPG signature
#                            beside each file and SHA256SUMS (<file>.asc)
#   TESTBENCH_AUTHENTICODE_CERT and _KEY  the zip's programs and DLLs signed
#                            with Authenticode before it is packed, and the
#                            MSI (scripts/authenticode.sh)
#   release.sh [--windows <build>] [--package <build>] [--out <folder>]
# Defaults: build/windows, build/package and build/release; "--package ''"
# leaves the Debian packages out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
windows=$root/build/windows
package=$root/build/package
out=$root/build/release
while [ $# -gt 0 ]; do
  case "$1" in
    --windows) windows=$2 ;;
    --package) package=$2 ;;
    --out) out=$2 ;;
    *) echo "release.sh: unknown argument '$1'" >&2; exit 2 ;;
  esac
  shift 2
done
fail() { echo "release.sh: $*" >&2; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$windows/CMakeCache.txt")
[ -n "$version" ] || fail "$windows is not a configured build"
[ -f "$windows/sourcearchive.sh" ] || fail "$windows has no console (no Qt for Windows given), so no zip"

rm -rf "$out"
mkdir -p "$out"
# cpack's staging, apart from the builds.
staging=$out/.cpack
trap 'rm -rf "$staging"' EXIT
# Every file the release publishes, in the order made: SHA256SUMS lists
# them and the signing step signs them.
files=()

source=testbench-$version-win64-source.tar.xz
bash "$windows/sourcearchive.sh" "$out/$source"
files+=("$source")
# The build's generators: the zip and, with wixl, the installer from the
# same folder (cmake/WindowsInstaller.cmake).
(cd "$windows" && TESTBENCH_SOURCE_ARCHIVE=$out/$source cpack -B "$staging")
mv "$staging/testbench-$version-win64.zip" "$out/"
files+=("testbench-$version-win64.zip")
msi=testbench-$version-win64.msi
if [ -f "$staging/$msi" ]; then
  mv "$staging/$msi" "$out/"
  # Its programs and DLLs were signed before wixl packed them; the
  # installer itself is signed here.
  [ -z "${TESTBENCH_AUTHENTICODE_CERT:-}" ] || bash "$root/scripts/authenticode.sh" "$out/$msi"
  files+=("$msi")
fi
if [ -n "$package" ]; then
  (cd "$package" && cpack -G DEB -B "$staging")
  for name in testbench testbench-dev; do
    deb=$(echo "$staging/${name}_${version}"_*.deb)
    [ -f "$deb" ] || fail "cpack made no ${name}_${version}_*.deb"
    mv "$deb" "$out/"
    files+=("$(basename "$deb")")
  done
fi
rm -rf "$staging"

(cd "$out" && sha256sum -- "${files[@]}" >SHA256SUMS)
if [ -n "${TESTBENCH_GPG_KEY:-}" ]; then
  for file in "${files[@]}" SHA256SUMS; do
    gpg --batch --yes --local-user "$TESTBENCH_GPG_KEY" --armor --detach-sign --output "$out/$file.asc" "$out/$file"
  done
fi
echo "release.sh: in $out:"
(cd "$out" && ls -l)
