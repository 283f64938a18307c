// SPDX-License-Identifier: GPL-3.0-or-later
// Mends what a mutation breaks before the decoder's first checks, so that a
// fuzz target gets past them into the header's fields and the records: the
// checksum, and the authenticator under the fuzz targets' password. The
// library's own sealing and parsing do the work.
#pragma once

#include "crypto.h"
#include "format.h"
#include "progress.h"
#include "workerpool.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace repair {

// The password of decodeandcheck (streamcheck.h), as the library holds it.
inline const qv::secret &password()
{
    static const qv::secret bytes = [] {
        qv::secret text(4);
        std::memcpy(text.data(), "fuzz", 4);
        return text;
    }();
    return bytes;
}

// False for a key derivation that costs more than a few milliseconds:
// thousands of runs a second need cheap ones, and the costly ones differ
// from them only in time.
inline bool affordable(const qv::kdfparams &params)
{
    return params.memorykib <= 1024 && params.passes <= 2;
}

inline qv::format::prefix prefixof(const std::vector<uint8_t> &bytes)
{
    qv::format::prefix p;
    std::copy_n(bytes.begin(), p.size(), p.begin());
    return p;
}

// Mends the checksum; false when the header then asks for a costly key
// derivation, an input better skipped.
inline bool checksum(std::vector<uint8_t> &bytes)
{
    // Before any entry point has set libgcrypt up.
    if (!qv::crypto::ready())
        std::abort();
    if (bytes.size() < qv::format::prefixlength)
        return true;
    qv::format::prefix p = prefixof(bytes);
    qv::format::seal(p, nullptr);
    std::copy(p.begin(), p.end(), bytes.begin());
    qv::format::parameters params;
    return !qv::format::checkencoded(p, bytes.size(), params) || affordable(params.kdf);
}

// The checksum, then the authenticator that password() gives where the
// decoder would derive a key from the header; false as for checksum. The
// last keys are kept for the next input with the same salt and parameters.
inline bool authenticator(std::vector<uint8_t> &bytes)
{
    if (!checksum(bytes))
        return false;
    qv::format::prefix p;
    qv::format::parameters params;
    if (bytes.size() < qv::format::prefixlength ||
        !qv::format::checkencoded(p = prefixof(bytes), bytes.size(), params))
        return true;
    static qv::format::parameters lastparams;
    static qv::format::keys last;
    const auto same = [&] {
        return last.payload.data() && params.salt == lastparams.salt &&
               params.kdf.memorykib == lastparams.kdf.memorykib &&
               params.kdf.passes == lastparams.kdf.passes && params.kdf.lanes == lastparams.kdf.lanes;
    };
    if (!same()) {
        qv::workerpool pool(1);
        qv::progress silent(nullptr, 0);
        qv::format::keys k;
        // The authenticator does not fit yet: QV_INVALID_PASSWORD, keys made.
        const int rc = qv::format::unlock(silent, password(), p, params, pool, k);
        if (rc != QV_SUCCESS && rc != QV_INVALID_PASSWORD)
            return true;
        last = std::move(k);
        lastparams = params;
    }
    qv::format::seal(p, &last);
    std::copy(p.begin(), p.end(), bytes.begin());
    return true;
}

} // namespace repair
