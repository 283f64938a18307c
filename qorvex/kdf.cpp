// SPDX-License-Identifier: GPL-3.0-or-later
#include "kdf.h"

#include "crypto.h"
#include "qorvex.h"
#include "workerpool.h"

#include <cstring>
#include <memory>

namespace qv {

bool acceptable(const kdfparams &params)
{
    return params.lanes >= 1 && params.lanes <= 16 && params.passes >= 1 && params.passes <= 4 &&
           params.memorykib >= 8 * params.lanes && params.memorykib <= 256 * 1024;
}

namespace {

struct kdfclose
{
    void operator()(gcry_kdf_hd_t handle) const { gcry_kdf_close(handle); }
};

int dispatch(void *context, gcry_kdf_job_fn_t job, void *argument)
{
    try {
        static_cast<taskgroup *>(context)->run([job, argument] { job(argument); });
        return 0;
    } catch (...) {
        return -1;
    }
}

int waitall(void *context)
{
    static_cast<taskgroup *>(context)->wait();
    return 0;
}

} // namespace

int argon2id(const secret &password, const uint8_t *salt, size_t saltlength, const char *context,
             const kdfparams &params, workerpool &pool, size_t length, secret &out)
{
    // libgcrypt refuses an empty passphrase: a fixed first byte lets the
    // empty password in and keeps all others apart.
    secret passphrase(password.size() + 1);
    passphrase.data()[0] = 'P';
    std::memcpy(passphrase.data() + 1, password.data(), password.size());

    const unsigned long settings[4] = {static_cast<unsigned long>(length), params.passes, params.memorykib,
                                       params.lanes};
    gcry_kdf_hd_t raw = nullptr;
    gcry_error_t error =
        gcry_kdf_open(&raw, GCRY_KDF_ARGON2, GCRY_KDF_ARGON2ID, settings, 4, passphrase.data(),
                      passphrase.size(), salt, saltlength, nullptr, 0, context, std::strlen(context));
    if (error)
        return crypto::failure(error, QV_INVALID_DATA);
    std::unique_ptr<gcry_kdf_handle, kdfclose> handle(raw);

    taskgroup lanes(pool);
    const gcry_kdf_thread_ops_t ops{&lanes, dispatch, waitall};
    error = gcry_kdf_compute(raw, &ops);
    lanes.wait();
    if (error)
        return crypto::failure(error, QV_NOT_ENOUGH_MEMORY);

    secret key(length);
    error = gcry_kdf_final(raw, length, key.data());
    if (error)
        return crypto::failure(error, QV_NOT_ENOUGH_MEMORY);
    out = std::move(key);
    return QV_SUCCESS;
}

} // namespace qv
