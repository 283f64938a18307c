#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The disk under a folder, without the library: 1 GiB written and synced to
# a new file three ways. On a disk that is slow to write blocks it has not
# written lately (a thin-provisioned virtual disk), "another new file" takes
# several times as long as the other two, and any tool's disk figure in
# librarybench moves with the blocks the file system hands it.
#
#   bash bench/library/coldblocks.sh FOLDER [MiB]
set -euo pipefail
folder=${1:?usage: coldblocks.sh FOLDER [MiB]}
mib=${2:-1024}
work=$(mktemp -d "$folder/coldblocksXXXXXX")
source=$(mktemp -p /dev/shm coldblocksXXXXXX)
trap 'rm -rf "$work" "$source"' EXIT
head -c $((mib << 20)) /dev/urandom >"$source"
milliseconds() { # copies the source into $1 and syncs it; prints the milliseconds
  local start end
  start=$(date +%s%N)
  dd if="$source" of="$1" bs=1M conv=notrunc,fsync status=none
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
for round in 1 2 3; do
  new=$(milliseconds "$work/a")
  sleep 6
  over=$(milliseconds "$work/a")
  sleep 6
  another=$(milliseconds "$work/b")
  rm -f "$work/a" "$work/b"
  sync
  sleep 8
  printf 'round %d: new file %d ms, the same blocks again %d ms, another new file %d ms\n' \
    "$round" "$new" "$over" "$another"
done
