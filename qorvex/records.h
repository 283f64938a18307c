// SPDX-License-Identifier: GPL-3.0-or-later
// The STREAM construction: chunk i is sealed with AES-256-GCM under the
// output's key and the nonce (i, last), so that a reordered, dropped, added
// or truncated record fails to open, and records can be handled in parallel.
#pragma once

#include "crypto.h"

#include <cstddef>
#include <cstdint>

namespace qv {

// One per thread: the handle keeps its key schedule from record to record,
// and libgcrypt stirs its random pool, under a process-wide lock, on every
// handle it opens.
class recordcipher
{
public:
    explicit recordcipher(const uint8_t *key) : handle(crypto::aes256(GCRY_CIPHER_MODE_GCM, key)) {}

    // Encrypts length bytes in place and puts the tag right after them.
    int seal(uint64_t index, bool last, uint8_t *data, size_t length);
    // Checks and decrypts a record of length bytes (the tag included) in
    // place: QV_INVALID_DATA unless it is record index of this key, sealed
    // as the last exactly when last.
    int open(uint64_t index, bool last, uint8_t *data, size_t length);

private:
    bool start(uint64_t index, bool last);

    crypto::cipher handle;
};

} // namespace qv
