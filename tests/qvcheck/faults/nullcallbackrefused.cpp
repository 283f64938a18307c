// SPDX-License-Identifier: GPL-3.0-or-later
// The memory pair takes a null callback for a null pointer and refuses the
// call with 87.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (fault::memory<which>)
            if (!fault::nth<4>(arguments...))
                return int32_t(QV_INVALID_PARAMETER);
        return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
