// SPDX-License-Identifier: GPL-3.0-or-later
// A source that changed while it was read goes unreported.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        auto rc = forward(arguments...);
        if constexpr (fault::writesfile<which>)
            if (rc == QV_FILE_INVALID)
                rc = QV_SUCCESS;
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
