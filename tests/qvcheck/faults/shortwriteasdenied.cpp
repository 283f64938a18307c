// SPDX-License-Identifier: GPL-3.0-or-later
// A stream output that takes less than it was given answered as an access
// refused, 5 for 112.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (fault::streams<which>)
            return fault::answeredas(forward(arguments...), QV_DISK_FULL, QV_ACCESS_DENIED);
        else
            return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
