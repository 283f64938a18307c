#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Signs Windows binaries (programs, DLLs, installers) in place with
# Authenticode, through osslsigncode, when a certificate is given:
#   TESTBENCH_AUTHENTICODE_CERT  the certificate (PEM), with its chain
#   TESTBENCH_AUTHENTICODE_KEY   its private key (PEM)
#   TESTBENCH_AUTHENTICODE_TIMESTAMP  a time-stamp server (RFC 3161), optional:
#                                the signatures then outlive the certificate
#   authenticode.sh <file>...
# Without a certificate it signs nothing and says so.
set -euo pipefail
cert=${TESTBENCH_AUTHENTICODE_CERT:-}
key=${TESTBENCH_AUTHENTICODE_KEY:-}
if [ -z "$cert" ]; then
  echo "authenticode.sh: no TESTBENCH_AUTHENTICODE_CERT, nothing signed"
  exit 0
fi
[ -n "$key" ] || { echo "authenticode.sh: TESTBENCH_AUTHENTICODE_CERT needs TESTBENCH_AUTHENTICODE_KEY" >&2; exit 1; }
timestamp=()
[ -n "${TESTBENCH_AUTHENTICODE_TIMESTAMP:-}" ] && timestamp=(-ts "$TESTBENCH_AUTHENTICODE_TIMESTAMP")
for file in "$@"; do
  osslsigncode sign -certs "$cert" -key "$key" -h sha256 -n testbench -i https://testbench.invalid/ \
    "${timestamp[@]}" -in "$file" -out "$file.signed" >/dev/null
  mv "$file.signed" "$file"
done
echo "authenticode.sh: signed $# files"
