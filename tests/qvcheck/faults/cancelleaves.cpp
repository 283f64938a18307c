// SPDX-License-Identifier: GPL-3.0-or-later
// A cancelled file call leaves a partial output under the destination's
// name.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        const auto rc = forward(arguments...);
        if constexpr (fault::writesfile<which>)
            if (rc == QV_CANCELLED)
                fault::writepartial(fault::nth<fault::shapeof<which>::destination>(arguments...));
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
