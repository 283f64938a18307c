// SPDX-License-Identifier: GPL-3.0-or-later
// The libgcrypt calls the codecs share, with handles that close themselves.
#pragma once

#include <gcrypt.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qv::crypto {

constexpr size_t keylength = 32;
constexpr size_t digestlength = 32;

// Initialises libgcrypt once for the process unless the program did it;
// false when the installed libgcrypt is older than 1.10, the release whose
// Argon2id the files of earlier builds were made with.
bool ready();

// Key material and salts.
void randombytes(void *buffer, size_t length);
// Names and fill bytes that need to be unpredictable but not secret.
void noncebytes(void *buffer, size_t length);

void sha256(const void *data, size_t length, uint8_t *digest);

struct cipherclose
{
    void operator()(gcry_cipher_hd_t handle) const { gcry_cipher_close(handle); }
};
using cipher = std::unique_ptr<gcry_cipher_handle, cipherclose>;

struct mdclose
{
    void operator()(gcry_md_hd_t handle) const { gcry_md_close(handle); }
};
using digest = std::unique_ptr<gcry_md_handle, mdclose>;

// AES-256 in the given mode under key; null when libgcrypt refuses.
cipher aes256(int mode, const uint8_t *key);
// HMAC-SHA256 under key, to be fed with gcry_md_write; null when refused.
digest hmac(const uint8_t *key);

// The code for a libgcrypt failure: out of memory, or otherwise the given one.
int failure(gcry_error_t error, int otherwise);

} // namespace qv::crypto
