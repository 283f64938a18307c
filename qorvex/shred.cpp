// deletefile_qv: the contents are overwritten once, flushed, and the file
// is renamed to a random name before it is removed, so that neither its
// bytes nor its name are left in the folder's free space.
#include "codec.h"
#include "crypto.h"
#include "fileio.h"
#include "progress.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace qv {

uint32_t deletefile(const char16_t *path, qv_progress callback)
{
    lockedfile file;
    if (const int rc = openlocked(path, true, file))
        return rc;
    progress report(callback, file.size());
    if (report.report(0))
        return QV_CANCELLED;

    // AES-CTR under a key nobody keeps: random bytes at memory speed.
    uint8_t key[crypto::keylength];
    crypto::randombytes(key, sizeof key);
    auto ctr = crypto::aes256(GCRY_CIPHER_MODE_CTR, key);
    wipe(key, sizeof key);
    if (!ctr)
        return QV_NOT_ENOUGH_MEMORY;

    constexpr size_t step = 4 << 20;
    const auto buffer = std::make_unique<uint8_t[]>(step);
    for (uint64_t at = 0; at < file.size(); at += step) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(step, file.size() - at));
        std::memset(buffer.get(), 0, n);
        if (gcry_cipher_encrypt(ctr.get(), buffer.get(), n, nullptr, 0) != 0)
            return QV_NOT_ENOUGH_MEMORY;
        if (const int rc = file.writeat(at, buffer.get(), n))
            return rc;
        file.startflush(at, n);
        if (at + n < file.size() && report.tick(at + n))
            return QV_CANCELLED;
    }
    if (const int rc = file.flush())
        return rc;
    if (report.report(file.size()))
        return QV_CANCELLED;
    return removefile(std::move(file));
}

} // namespace qv
