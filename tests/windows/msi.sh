#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installer under wine, in a prefix and on a server of its own: the
# release's MSI installs the zip's files into Program Files with a
# Start-menu entry that
# carries the program's icon and an uninstall entry with the version and
# publisher, and the installed program runs. A version that differs in the
# fourth field only, then a higher one, each replace what is there in place
# (one uninstall entry, a file the older had and the newer has not gone);
# the older MSI is refused over the newer. Uninstalled, nothing is left:
# the prefix's files and its registry are as before the first install.
# Run as: msi.sh <build folder> <wine64> <the program's icon>
set -euo pipefail
build=$1 wine=$2 icon=$3
here=$(dirname "$0")

work=$(mktemp -d)
export WINEPREFIX=$work/wine
# wine's own menu integration would write desktop files for the shortcut
# that Windows has no part of.
export WINEDLLOVERRIDES=winemenubuilder.exe=d
trap 'bash "$here/winerun.sh" "$wine" stop >/dev/null; rm -rf "$work"' EXIT
fail() { echo "msi: $*"; exit 1; }
winrun() { bash "$here/winerun.sh" "$wine" run "$@"; }
windows() { printf 'Z:%s' "${1//\//\\}"; }

# The release's MSI and zip, made as cpack makes them, and the folder the
# MSI was made of.
cpack -G 'ZIP;External' -B "$work/release" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  fail "cpack failed: $(tail -n 20 "$work/cpack.log")"
release=$(echo "$work"/release/testbench-*-win64.msi)
[ -f "$release" ] || fail "cpack made no MSI"
mkdir "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$work"/release/testbench-*-win64.zip) || fail "the zip does not unpack"
tree=$(echo "$work"/release/_CPack_Packages/*/External/testbench-*-win64)
version=$(sed -n 's/^set(CPACK_TESTBENCH_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
IFS=. read -r major minor patch tweak <<<"$version"
# A version newer in the fourth field only, from the folder without
# qvcheck.exe; then one with a higher second field, from the whole folder.
fourth=$major.$minor.$patch.$((${tweak:-0} + 1))
higher=$major.$((minor + 1)).0.0
cp -a "$tree" "$work/fourth"
rm "$work/fourth/qvcheck.exe"
cmake -DBUILD="$build" -DTREE="$work/fourth" -DVERSION="$fourth" -DOUTPUT="$work/fourth.msi" \
  -P "$here/othermsi.cmake" >/dev/null 2>&1 || fail "no MSI of version $fourth"
cmake -DBUILD="$build" -DTREE="$tree" -DVERSION="$higher" -DOUTPUT="$work/higher.msi" \
  -P "$here/othermsi.cmake" >/dev/null 2>&1 || fail "no MSI of version $higher"

bash "$here/winerun.sh" "$wine" start || fail "no wine prefix"
drive=$WINEPREFIX/drive_c
folder="$drive/Program Files/testbench"

# What the prefix holds: its files, and its registry's software keys as
# reg exports them. Windows Installer makes its own folder and keys, empty,
# the first time it installs anything, and wine records the system's
# parameters in empty keys once a program asks for them: they are Windows'
# and wine's, not the program's.
snapshot() { # name
  (cd "$drive" && find . ! -path ./windows/Installer | sort) >"$work/$1.files"
  for hive in HKLM HKCU; do
    winrun reg export "$hive\\Software" "$(windows "$work/$1.$hive.reg")" >/dev/null ||
      fail "reg export $hive failed"
    iconv -f UTF-16 -t UTF-8 "$work/$1.$hive.reg" | tr -d '\r' |
      awk '/^\[.*\\(Installer|Temporary System Parameters)(\\.*)?\]$/ { key = $0; next }
           key != "" && $0 == "" { key = ""; next }
           key != "" { print key; key = "" }
           { print }' >"$work/$1.$hive"
  done
}
snapshot before

# The uninstall entries of the program, as "key|DisplayName|DisplayVersion|Publisher".
entries() {
  winrun reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s | tr -d '\r' |
    awk '/^HKEY/ { key = $0 } $1 == "DisplayName" { name[key] = $3 }
         $1 == "DisplayVersion" { version[key] = $3 }
         $1 == "Publisher" { $1 = $2 = ""; sub(/^ +/, ""); publisher[key] = $0 }
         END { for (k in name) if (name[k] == "testbench") print k "|" name[k] "|" version[k] "|" publisher[k] }'
}
msiinstall() { # MSI, what it is for the message
  winrun msiexec /i "$(windows "$1")" /qn >"$work/msiexec.log" || fail "$2 did not install: $(cat "$work/msiexec.log")"
}
onlyentry() { # version: the one entry, of that version
  local found
  found=$(entries)
  [ "$(wc -l <<<"$found")" = 1 ] || fail "uninstall entries, wanted one of $1: ${found:-none}"
  [[ "$found" == *"|testbench|$1|The testbench developers" ]] || fail "uninstall entry $found, wanted version $1"
}
runs() { # version
  local said
  said=$(winrun 'C:\Program Files\testbench\testbench.exe' --version | tr -d '\r')
  grep -qxF "Library: C:\\Program Files\\testbench\\qorvex.dll, version $version." <<<"$said" ||
    fail "the installed program ($1) said: $said"
}

msiinstall "$release" "the release's MSI"
[ -f "$folder/testbench.exe" ] || fail "no testbench.exe in Program Files"
diff -r "$work"/zip/testbench-*-win64 "$folder" || fail "Program Files holds other files than the zip"
onlyentry "$version"
runs "$version"
# The Start-menu entry starts the program (its target's path is in the
# link as 8-bit text) and shows the icon that the installer keeps (in
# UTF-16, after its length).
lnk=$(find "$drive" -path '*/Start Menu/Programs/*' -name testbench.lnk)
[ -n "$lnk" ] || fail "no Start-menu entry"
said=$(strings -a "$lnk")
grep -qxF 'C:\Program Files\testbench\testbench.exe' <<<"$said" || fail "the Start-menu entry starts: $said"
said=$(strings -a -el "$lnk")
shown=$(sed -n 's/^.*\(C:\\windows\\Installer\\.*\.ico\)$/\1/p' <<<"$said")
[ -n "$shown" ] || fail "the Start-menu entry has no icon: $said"
shown=${shown#C:\\} shown=${shown//\\//}
cmp -s "$drive/$shown" "$icon" || fail "the Start-menu entry's icon is not the program's"

msiinstall "$work/fourth.msi" "version $fourth"
onlyentry "$fourth"
[ ! -e "$folder/qvcheck.exe" ] || fail "version $fourth left the older version's qvcheck.exe"
runs "$fourth"
msiinstall "$work/higher.msi" "version $higher"
onlyentry "$higher"
[ -f "$folder/qvcheck.exe" ] || fail "version $higher did not install qvcheck.exe"
if winrun msiexec /i "$(windows "$release")" /qn >/dev/null; then
  fail "the release's MSI installed over version $higher"
fi
onlyentry "$higher"

winrun msiexec /x "$(windows "$work/higher.msi")" /qn >"$work/msiexec.log" ||
  fail "version $higher did not uninstall: $(cat "$work/msiexec.log")"
[ -z "$(entries)" ] || fail "uninstall entries left: $(entries)"
[ ! -e "$folder" ] || fail "Program Files still holds testbench: $(find "$folder")"
snapshot after
diff "$work/before.files" "$work/after.files" || fail "files differ after the uninstall"
for hive in HKLM HKCU; do
  diff "$work/before.$hive" "$work/after.$hive" || fail "$hive\\Software differs after the uninstall"
done
echo "msi: $version, $fourth and $higher installed, upgraded and uninstalled cleanly"
