// SPDX-License-Identifier: GPL-3.0-or-later
// A stream output that takes less than it was given answered as an access
// refused, 5 for 112.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        const auto rc = forward(arguments...);
        if constexpr (fault::streams<which>)
            if (rc == QV_DISK_FULL)
                return decltype(rc)(QV_ACCESS_DENIED);
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
