// SPDX-License-Identifier: GPL-3.0-or-later
#include "records.h"

#include "format.h"
#include "qorvex.h"

namespace qv {

// Where the byte that marks the last record lies in the nonce. A build for
// the tests moves it, to show what a changed layout does to every file
// written before.
#ifndef QORVEX_NONCE_LAST_AT
#define QORVEX_NONCE_LAST_AT 11
#endif
static_assert(QORVEX_NONCE_LAST_AT == 11 || (QORVEX_NONCE_LAST_AT >= 0 && QORVEX_NONCE_LAST_AT < 3));

// 96 bits: zero, the 64-bit big-endian index, and a byte that marks the last.
bool recordcipher::start(uint64_t index, bool last)
{
    uint8_t nonce[12] = {};
    for (int i = 0; i < 8; ++i)
        nonce[3 + i] = static_cast<uint8_t>(index >> (56 - 8 * i));
    nonce[QORVEX_NONCE_LAST_AT] = last ? 1 : 0;
    if (!handle || gcry_cipher_reset(handle.get()) != 0 ||
        gcry_cipher_setiv(handle.get(), nonce, sizeof nonce) != 0)
        return false;
    gcry_cipher_final(handle.get());
    return true;
}

int recordcipher::seal(uint64_t index, bool last, uint8_t *data, size_t length)
{
    if (!start(index, last))
        return QV_NOT_ENOUGH_MEMORY;
    // The buffer must have room for taglength bytes past length.
    gcry_error_t error = gcry_cipher_encrypt(handle.get(), data, length, nullptr, 0);
    if (!error)
        error = gcry_cipher_gettag(handle.get(), data + length, format::taglength);
    return error ? crypto::failure(error, QV_NOT_ENOUGH_MEMORY) : QV_SUCCESS;
}

int recordcipher::open(uint64_t index, bool last, uint8_t *data, size_t length)
{
    if (length < format::taglength)
        return QV_INVALID_DATA;
    if (!start(index, last))
        return QV_NOT_ENOUGH_MEMORY;
    const size_t body = length - format::taglength;
    gcry_error_t error = gcry_cipher_decrypt(handle.get(), data, body, nullptr, 0);
    // The plaintext already stands in data before its tag is checked, so after a failure the
    // caller must not use it.
    if (!error)
        error = gcry_cipher_checktag(handle.get(), data + body, format::taglength);
    return error ? crypto::failure(error, QV_INVALID_DATA) : QV_SUCCESS;
}

} // namespace qv
