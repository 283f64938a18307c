// SPDX-License-Identifier: GPL-3.0-or-later
// The memory pair: a length-preserving, deterministic, keyed wide-block
// permutation. Byte strings of two bytes or more go through a Feistel
// network on their two halves: each round hashes one half with HMAC-SHA256
// into a counter for AES-256-CTR, whose keystream is added to the other
// half. Every output byte so depends on every input byte, and no keystream
// is shared by two inputs. A single byte goes through a keyed table.
#pragma once

#include "progress.h"
#include "secret.h"

#include <cstdint>

namespace qv {

class workerpool;

// Argon2id of the password with a fixed salt: the transform must give the
// same bytes for the same password every time. Reports as argon2id does.
int memorykeys(const secret &password, workerpool &pool, progress &report, secret &keys);

// Encodes or decodes length bytes in place. The work counts length bytes a
// round; report ticks with its share of length.
int widetransform(const secret &keys, uint8_t *data, uint32_t length, bool encode, progress &report);

} // namespace qv
