// SPDX-License-Identifier: GPL-3.0-or-later
// A damaged input file leaves a partial output.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        const auto rc = forward(arguments...);
        if constexpr (fault::files<which> && fault::decodes<which>)
            if (rc == QV_INVALID_DATA)
                fault::writepartial(fault::nth<fault::shapeof<which>::destination>(arguments...));
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
