// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto.h"

#include "qorvex.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include "resident.h"
#endif

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace qv::crypto {

namespace {
// The first with Argon2id, which the derivation's own must match
// (tst_argon2); the library itself takes only BLAKE2b from it.
constexpr char minimumversion[] = "1.10.0";

// libgcrypt's notes are for its own users' logs, not for the host program's
// standard error: on Windows its entropy gatherer notes "you should run
// 'diskperf -y'" at the first random bytes, which shows in the middle of a
// console program's output. Warnings and errors go to standard error as
// libgcrypt would write them.
void lognotesdropped(void *, int level, const char *format, va_list arguments)
{
    if (level == GCRY_LOG_INFO)
        return;
    std::vfprintf(stderr, format, arguments);
}
// libgcrypt sets up its locked secure pool and its random pool once, for
// the process: unloaded with this library and loaded again with it, it
// would set up new ones and leave the old behind, 32 KiB of locked memory
// each time, until the lock limit put keys in swappable memory. Kept
// loaded, a later load of this library finds them initialised.
void keeplibgcryptloaded()
{
#if defined(_WIN32)
    HMODULE module = nullptr;
    (void)GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, QORVEX_GCRYPT_DLL, &module);
#else
    (void)keepresident(reinterpret_cast<const void *>(&gcry_check_version));
#endif
}
} // namespace

bool ready()
{
    static std::once_flag once;
    static bool usable = false;
    std::call_once(once, [] {
        keeplibgcryptloaded();
        usable = gcry_check_version(minimumversion) != nullptr;
        if (!usable || gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P))
            return;
        // Secure memory stays on for passwords and keys (secret.h). Where
        // the pool cannot be locked (a tight RLIMIT_MEMLOCK) it still
        // works, only unlocked: that is no reason for a warning on the host
        // program's standard error.
        gcry_control(GCRYCTL_DISABLE_SECMEM_WARN, 0);
        gcry_set_log_handler(lognotesdropped, nullptr);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    });
    return usable;
}

void randombytes(void *buffer, size_t length)
{
    gcry_randomize(buffer, length, GCRY_STRONG_RANDOM);
}

void noncebytes(void *buffer, size_t length)
{
    gcry_create_nonce(buffer, length);
}

void sha256(const void *data, size_t length, uint8_t *digest)
{
    gcry_md_hash_buffer(GCRY_MD_SHA256, digest, data, length);
}

cipher aes256(int mode, const uint8_t *key)
{
    // The key schedule in secure memory while the pool has room, in
    // ordinary memory otherwise; closing the handle wipes it either way.
    gcry_cipher_hd_t handle = nullptr;
    if (gcry_cipher_open(&handle, GCRY_CIPHER_AES256, mode, GCRY_CIPHER_SECURE) != 0 &&
        gcry_cipher_open(&handle, GCRY_CIPHER_AES256, mode, 0) != 0)
        return nullptr;
    cipher owned(handle);
    if (gcry_cipher_setkey(handle, key, keylength) != 0)
        return nullptr;
    return owned;
}

digest hmac(const uint8_t *key)
{
    gcry_md_hd_t handle = nullptr;
    if (gcry_md_open(&handle, GCRY_MD_SHA256, GCRY_MD_FLAG_HMAC | GCRY_MD_FLAG_SECURE) != 0 &&
        gcry_md_open(&handle, GCRY_MD_SHA256, GCRY_MD_FLAG_HMAC) != 0)
        return nullptr;
    digest owned(handle);
    if (gcry_md_setkey(handle, key, keylength) != 0)
        return nullptr;
    return owned;
}

int failure(gcry_error_t error, int otherwise)
{
    return gcry_err_code(error) == GPG_ERR_ENOMEM ? QV_NOT_ENOUGH_MEMORY : otherwise;
}

} // namespace qv::crypto
