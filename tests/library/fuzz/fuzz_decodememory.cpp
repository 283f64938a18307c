// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes through the memory decoder: exactly length bytes come out (the
// output buffer has no spare byte for the sanitizer to miss), and encoding
// them gives the input back. The key is derived once; decodeMemory_qv does
// the same derivation on every call.
#include "crypto.h"
#include "memorycodec.h"
#include "workerpool.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

qv::secret keys;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qv::secret password(4);
    std::memcpy(password.data(), "fuzz", 4);
    qv::workerpool pool(4);
    qv::progress none(nullptr, 0);
    if (!qv::crypto::ready() || qv::memorykeys(password, pool, none, keys) != QV_SUCCESS)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto length = static_cast<uint32_t>(size);
    const auto decoded = std::make_unique<uint8_t[]>(size);
    std::memcpy(decoded.get(), data, size);
    qv::progress none(nullptr, length);
    if (qv::widetransform(keys, decoded.get(), length, false, none) != QV_SUCCESS)
        std::abort();
    const auto again = std::make_unique<uint8_t[]>(size);
    std::memcpy(again.get(), decoded.get(), size);
    if (qv::widetransform(keys, again.get(), length, true, none) != QV_SUCCESS ||
        std::memcmp(again.get(), data, size) != 0)
        std::abort();
    return 0;
}
