#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The release step with a GnuPG key and an Authenticode certificate made for
# this test alone: SHA256SUMS lists the release files and checks out, each
# of them and SHA256SUMS has a detached signature that gpg verifies, a
# changed file fails both, and every program and DLL in the zip, and the
# MSI, carries an Authenticode signature that osslsigncode verifies against
# the certificate.
#   signedrelease.sh <windows build> <scratch folder> <version>
set -euo pipefail
build=$1
scratch=$2
version=$3
root=$(cd "$(dirname "$0")/../.." && pwd)
fail=0
problem() { echo "signedrelease: $*"; fail=1; }

rm -rf "$scratch"
mkdir -p "$scratch/unpacked"
# gpg's agent sockets need a short path.
export GNUPGHOME
GNUPGHOME=$(mktemp -d)
trap 'gpgconf --kill all >/dev/null 2>&1 || true; rm -rf "$GNUPGHOME"' EXIT
gpg --batch --quiet --passphrase '' --quick-gen-key 'testbench throwaway <throwaway@testbench.invalid>' ed25519 sign 1d
key=$(gpg --batch --with-colons --list-keys throwaway@testbench.invalid | awk -F: '$1 == "fpr" { print $10; exit }')
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj '/CN=testbench throwaway signer' \
  -keyout "$scratch/key.pem" -out "$scratch/cert.pem" 2>/dev/null

out=$scratch/release
TESTBENCH_GPG_KEY=$key TESTBENCH_AUTHENTICODE_CERT=$scratch/cert.pem TESTBENCH_AUTHENTICODE_KEY=$scratch/key.pem \
  bash "$root/scripts/release.sh" --windows "$build" --package '' --out "$out" >"$scratch/release.log" 2>&1 ||
  { cat "$scratch/release.log"; exit 1; }

cd "$out"
zip=testbench-$version-win64.zip
source=testbench-$version-win64-source.tar.xz
msi=testbench-$version-win64.msi
expected=("$source" "$zip")
# The installer, in a build with wixl (cmake/WindowsInstaller.cmake).
grep -q '^set(CPACK_EXTERNAL_PACKAGE_SCRIPT ' "$build/CPackConfig.cmake" && expected+=("$msi")
listed=$(awk '{ print $2 }' SHA256SUMS | sort)
[ "$listed" = "$(printf '%s\n' "${expected[@]}" | sort)" ] || problem "SHA256SUMS lists: ${listed//$'\n'/ }"
sha256sum --quiet -c SHA256SUMS || problem "SHA256SUMS does not check out"
for file in $listed SHA256SUMS; do
  gpg --batch --quiet --verify "$file.asc" "$file" 2>/dev/null || problem "$file.asc does not verify $file"
done
# A changed file fails both checks.
cp "$zip" "$scratch/changed.zip"
printf x >>"$scratch/changed.zip"
gpg --batch --quiet --verify "$zip.asc" "$scratch/changed.zip" 2>/dev/null && problem "gpg takes a changed zip"
(cd "$scratch" && sed "s/ $zip\$/ changed.zip/" "$out/SHA256SUMS" | grep changed.zip | sha256sum --quiet -c 2>/dev/null) &&
  problem "SHA256SUMS takes a changed zip"

(cd "$scratch/unpacked" && cmake -E tar xf "$out/$zip")
count=0
while IFS= read -r binary; do
  count=$((count + 1))
  osslsigncode verify -CAfile "$scratch/cert.pem" -in "$binary" >"$scratch/verify.log" 2>&1 ||
    problem "$(basename "$binary") has no Authenticode signature that verifies: $(tail -n 3 "$scratch/verify.log")"
done < <(find "$scratch/unpacked" -name '*.exe' -o -name '*.dll')
[ "$count" -gt 0 ] || problem "the zip holds no program"
if [[ " ${expected[*]} " == *" $msi "* ]]; then
  osslsigncode verify -CAfile "$scratch/cert.pem" -in "$msi" >"$scratch/verify.log" 2>&1 ||
    problem "$msi has no Authenticode signature that verifies: $(tail -n 3 "$scratch/verify.log")"
fi
echo "signedrelease: $count binaries checked; $(wc -l <SHA256SUMS) files summed and signed"
exit "$fail"
