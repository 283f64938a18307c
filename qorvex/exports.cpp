// SPDX-License-Identifier: GPL-3.0-or-later
// The C entry points: null checks, the password in UTF-8, and no
// exception across the boundary.
#include "codec.h"
#include "crypto.h"
#include "secret.h"
#include "text.h"

#include <new>

namespace {

// Runs body, which returns a QV_ code, and passes that code on; an exception becomes
// QV_NOT_ENOUGH_MEMORY. Work that may throw belongs inside body, since nothing outside it is
// caught.
template <typename Body> int32_t guarded(Body &&body)
{
    // This value stands when ready() returns false: body is then never run, and the caller gets
    // the same code as for a failed allocation.
    int32_t rc = QV_NOT_ENOUGH_MEMORY;
    try {
        if (qv::crypto::ready())
            rc = body();
    } catch (...) {
        // Only allocations and thread starts throw here.
        rc = QV_NOT_ENOUGH_MEMORY;
    }
    // Whatever the work left on the calling thread's stack, keys included.
    qv::wipestack();
    // Reached on success, failure and exception alike. It has to follow the try block: by then
    // body has returned and its temporaries, the converted password among them, are destroyed.
    return rc;
}

} // namespace

int32_t encodefile_qv(const char16_t *source, const char16_t *destination, const char16_t *password,
                      qv_progress callback)
{
    if (!source || !destination || !password)
        return QV_INVALID_PARAMETER;
    // The password is converted inside the lambda, so that an allocation failing there is caught
    // too; the temporary lives until encodefile returns.
    return guarded(
        [&] { return qv::encodefile(source, destination, qv::passwordbytes(password), callback, {}); });
}

int32_t decodefile_qv(const char16_t *source, const char16_t *destination, const char16_t *password,
                      qv_progress callback)
{
    if (!source || !destination || !password)
        return QV_INVALID_PARAMETER;
    return guarded(
        [&] { return qv::decodefile(source, destination, qv::passwordbytes(password), callback); });
}

uint32_t deletefile_qv(const char16_t *path, qv_progress callback)
{
    if (!path)
        return QV_INVALID_PARAMETER;
    // guarded deals in int32_t, so the code is cast on the way in and converts back to uint32_t
    // unchanged: 32 stays 32.
    return guarded([&] { return static_cast<int32_t>(qv::deletefile(path, callback)); });
}

int32_t encodeStream_qv(qv_stream **input, qv_stream **output, const char16_t *password, qv_progress callback)
{
    // Only the password is checked here; input and output reach encodestream as given, null
    // included.
    if (!password)
        return QV_INVALID_PARAMETER;
    return guarded(
        [&] { return qv::encodestream(input, output, qv::passwordbytes(password), callback, {}); });
}

int32_t decodeStream_qv(qv_stream **input, qv_stream **output, const char16_t *password, qv_progress callback)
{
    if (!password)
        return QV_INVALID_PARAMETER;
    return guarded([&] { return qv::decodestream(input, output, qv::passwordbytes(password), callback); });
}

int32_t encodeMemory_qv(const uint8_t *input, uint8_t *output, uint32_t length, const char16_t *password,
                        qv_progress callback)
{
    // Null buffers are refused even when length is 0.
    if (!input || !output || !password)
        return QV_INVALID_PARAMETER;
    return guarded([&] {
        return qv::transformmemory(input, output, length, qv::passwordbytes(password), callback, true);
    });
}

int32_t decodeMemory_qv(const uint8_t *input, uint8_t *output, uint32_t length, const char16_t *password,
                        qv_progress callback)
{
    if (!input || !output || !password)
        return QV_INVALID_PARAMETER;
    return guarded([&] {
        // The same function serves both directions: false decodes, true encodes.
        return qv::transformmemory(input, output, length, qv::passwordbytes(password), callback, false);
    });
}
