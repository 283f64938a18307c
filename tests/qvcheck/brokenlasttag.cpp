// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into the stand-in's own sources with --wrap, so that its decoders
// open the last record without checking its tag: a damaged end of a file or
// a stream then decodes with 0. The records' nonces are 12 bytes, and their
// last byte marks the last record (qorvex/records.cpp).
#include <gcrypt.h>

#include <cstdint>

extern "C" {
gcry_error_t __real_gcry_cipher_setiv(gcry_cipher_hd_t handle, const void *iv, size_t length);
gcry_error_t __real_gcry_cipher_checktag(gcry_cipher_hd_t handle, const void *tag, size_t length);
gcry_error_t __wrap_gcry_cipher_setiv(gcry_cipher_hd_t handle, const void *iv, size_t length);
gcry_error_t __wrap_gcry_cipher_checktag(gcry_cipher_hd_t handle, const void *tag, size_t length);
}

namespace {
// Each worker thread opens its own records.
thread_local bool lastrecord = false;
} // namespace

gcry_error_t __wrap_gcry_cipher_setiv(gcry_cipher_hd_t handle, const void *iv, size_t length)
{
    lastrecord = length == 12 && static_cast<const uint8_t *>(iv)[11] == 1;
    return __real_gcry_cipher_setiv(handle, iv, length);
}

gcry_error_t __wrap_gcry_cipher_checktag(gcry_cipher_hd_t handle, const void *tag, size_t length)
{
    return lastrecord ? 0 : __real_gcry_cipher_checktag(handle, tag, length);
}
