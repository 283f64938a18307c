// SPDX-License-Identifier: GPL-3.0-or-later
// The memory pair as a plain XOR with a keystream, the stand-in's encoding
// of zeros: E(x) XOR E(y) = x XOR y. It has no cancel of its own either:
// the output is never zeroed.
#include "fault.h"

namespace {
int32_t xorred(const uint8_t *input, uint8_t *output, uint32_t length, const char16_t *password,
               qv_progress callback)
{
    if (!input || !output || !password)
        return QV_INVALID_PARAMETER;
    const fault::bytes zeros(size_t(length) + 1, 0);
    fault::bytes stream(size_t(length) + 1);
    const int32_t rc = fault::real().encodeMemory_qv(zeros.data(), stream.data(), length, password, callback);
    for (uint32_t i = 0; i < length; ++i)
        output[i] = input[i] ^ stream[i];
    return rc;
}

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (fault::memory<which>)
            return xorred(arguments...);
        else
            return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
