// SPDX-License-Identifier: GPL-3.0-or-later
// deletefile_qv: the file first takes a random name in its folder, which
// proves that it may be removed; then its contents are overwritten once and
// flushed, and it is removed, so that neither its bytes nor its name are
// left in the folder's free space.
#include "codec.h"
#include "crypto.h"
#include "fileio.h"
#include "progress.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

// The bytes overwritten at a time. A build for the tests takes another
// count, to show that nothing the caller sees rests on this one.
#ifndef QORVEX_DELETE_STEP
#define QORVEX_DELETE_STEP (4 << 20)
#endif
static_assert(QORVEX_DELETE_STEP > 0);

namespace qv {

uint32_t deletefile(const char16_t *path, qv_progress callback)
{
    if (!representable(path))
        return QV_INVALID_PARAMETER;
    removal target;
    if (const int rc = target.claim(path))
        return rc;
    const lockedfile &file = target.file();
    // Only the ranges with data have blocks to overwrite: writing a sparse
    // file's holes would fill the disk with blocks that never held it.
    const std::vector<byterange> ranges = file.dataranges();
    uint64_t total = 0;
    for (const byterange &r : ranges)
        total += r.length;
    progress report(callback, total);
    if (report.report(0))
        return QV_CANCELLED;
    // A name made since the claim, by the caller's report or anybody else,
    // still saves the content under it.
    if (const int rc = target.onlyname())
        return rc;

    // AES-CTR under a key nobody keeps: random bytes at memory speed.
    uint8_t key[crypto::keylength];
    crypto::randombytes(key, sizeof key);
    auto ctr = crypto::aes256(GCRY_CIPHER_MODE_CTR, key);
    wipe(key, sizeof key);
    if (!ctr)
        return QV_NOT_ENOUGH_MEMORY;

    // Progress counts what is on the device: each piece is started when
    // written and waited for while the next one is made.
    constexpr size_t step = QORVEX_DELETE_STEP;
    const auto buffer = std::make_unique<uint8_t[]>(step);
    byterange pending{0, 0};
    uint64_t ondevice = 0;
    for (const byterange &r : ranges)
        for (uint64_t at = r.offset; at < r.offset + r.length; at += step) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(step, r.offset + r.length - at));
            std::memset(buffer.get(), 0, n);
            if (gcry_cipher_encrypt(ctr.get(), buffer.get(), n, nullptr, 0) != 0)
                return QV_NOT_ENOUGH_MEMORY;
            if (const int rc = file.writeat(at, buffer.get(), n))
                return rc;
            file.startflush(at, n);
            if (pending.length > 0) {
                if (const int rc = file.flushrange(pending.offset, pending.length))
                    return rc;
                ondevice += pending.length;
            }
            pending = {at, n};
            if (ondevice > 0 && report.tick(ondevice))
                return QV_CANCELLED;
        }
    // The overwrite on the device first, else cutting the file might drop
    // pages never written. Then the cut frees the blocks, about 0.08 s a
    // GiB: from the end in steps, with a report between them, the last
    // piece still uncounted so that total stays the last report's. Then
    // only the removal of the name is left, which a cancel still spares.
    if (const int rc = file.flush())
        return rc;
    constexpr uint64_t cutstep = 256 << 20;
    for (uint64_t length = file.size(); length > 0;) {
        length -= std::min(length, cutstep);
        if (const int rc = target.cut(length))
            return rc;
        if (length > 0 && report.tick(ondevice))
            return QV_CANCELLED;
    }
    if (report.report(total))
        return QV_CANCELLED;
    return target.remove();
}

} // namespace qv
