// SPDX-License-Identifier: GPL-3.0-or-later
// The library's operations behind the C entry points, which check for null
// pointers, convert the password and keep exceptions inside.
#pragma once

#include "format.h"
#include "kdf.h"
#include "qorvex.h"
#include "secret.h"

#include <cstdint>

namespace qv {

// How an encoder writes. The entry points always use these defaults; other
// values are for building small inputs quickly (fuzzing seeds), and every
// decoder reads them from the encoded block.
struct encoding
{
    uint32_t chunksize = format::defaultchunk;
    kdfparams kdf = productionkdf;
};

int encodefile(const char16_t *source, const char16_t *destination, const secret &password,
               qv_progress callback, const encoding &how);
int decodefile(const char16_t *source, const char16_t *destination, const secret &password,
               qv_progress callback);
uint32_t deletefile(const char16_t *path, qv_progress callback);

int encodestream(qv_stream **input, qv_stream **output, const secret &password, qv_progress callback,
                 const encoding &how);
int decodestream(qv_stream **input, qv_stream **output, const secret &password, qv_progress callback);

int transformmemory(const uint8_t *input, uint8_t *output, uint32_t length, const secret &password,
                    qv_progress callback, bool encode);

} // namespace qv
