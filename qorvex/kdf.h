// SPDX-License-Identifier: GPL-3.0-or-later
// Argon2id: the password and a salt give the keys.
#pragma once

#include "secret.h"

#include <cstddef>
#include <cstdint>

namespace qv {

class workerpool;

struct kdfparams
{
    uint32_t memorykib;
    uint32_t passes;
    uint32_t lanes;
};

// What the library writes: 64 MiB, two passes, four lanes (computed side by
// side on the worker pool).
constexpr kdfparams productionkdf{64 * 1024, 2, 4};

// The limits a decoder accepts, so that a hostile file cannot ask for
// unbounded memory or time: at most 256 MiB and 4 passes, about 2 s.
bool acceptable(const kdfparams &params);

// Derives length bytes into out. context separates the library's uses of
// one password (files, memory) whatever the salt.
int argon2id(const secret &password, const uint8_t *salt, size_t saltlength, const char *context,
             const kdfparams &params, workerpool &pool, size_t length, secret &out);

} // namespace qv
