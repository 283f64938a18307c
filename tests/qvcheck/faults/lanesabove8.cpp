// SPDX-License-Identifier: GPL-3.0-or-later
// A decoder that takes a header asking for more than 8 lanes, within the
// limit of 16, for damage.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        auto rc = forward(arguments...);
        if constexpr (fault::decodes<which> && !fault::memory<which>)
            if (rc == QV_INVALID_PASSWORD &&
                fault::costof(fault::inputof<which>(fault::nth<0>(arguments...))).lanes > 8)
                rc = QV_INVALID_DATA;
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
