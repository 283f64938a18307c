// SPDX-License-Identifier: GPL-3.0-or-later
// A cancelled memory call zeroes its output two bytes at a time: of an odd
// length, the last byte keeps what the transform left there.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        const auto rc = forward(arguments...);
        if constexpr (fault::memory<which>) {
            using at = fault::shapeof<which>;
            const uint8_t *input = fault::nth<at::input>(arguments...);
            uint8_t *output = fault::nth<at::output>(arguments...);
            const uint32_t length = fault::nth<at::length>(arguments...);
            if (rc == QV_CANCELLED && length % 2 == 1 && input != output)
                output[length - 1] = uint8_t(input[length - 1] | 1);
        }
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
