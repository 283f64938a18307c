// SPDX-License-Identifier: GPL-3.0-or-later
// An empty password is refused as though it were none: 87.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (fault::haspassword<which>) {
            const char16_t *password = fault::nth<fault::shapeof<which>::password>(arguments...);
            if (password && *password == 0)
                return decltype(forward(arguments...))(QV_INVALID_PARAMETER);
        }
        return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
