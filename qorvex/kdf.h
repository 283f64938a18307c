// SPDX-License-Identifier: GPL-3.0-or-later
// Argon2id: the password and a salt give the keys.
#pragma once

#include "qorvex.h"
#include "secret.h"

#include <cstddef>
#include <cstdint>

namespace qv {

class progress;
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
// unbounded memory or time: about 1.5 s on one core, which a cancel still
// stops within milliseconds (qorvex.h).
constexpr uint32_t maximummemorykib = QV_KDF_MAXIMUM_MEMORY_KIB;
constexpr uint32_t maximumpasses = QV_KDF_MAXIMUM_PASSES;
constexpr uint32_t maximumlanes = QV_KDF_MAXIMUM_LANES;
bool acceptable(const kdfparams &params);

// The 64 bytes of Argon2id for password and salt, with context as its
// associated data: it separates the library's uses of one password (files,
// memory) whatever the salt. The lanes run on the pool while the calling
// thread reports progress (done 0) and reads the cancel answer; QV_CANCELLED
// once the caller asks to stop.
constexpr size_t kdflength = 64;
int argon2id(const secret &password, const uint8_t *salt, size_t saltlength, const char *context,
             const kdfparams &params, workerpool &pool, progress &report, secret &out);

} // namespace qv
