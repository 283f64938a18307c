// SPDX-License-Identifier: GPL-3.0-or-later
// A wrong password opens a file or a stream.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        auto rc = forward(arguments...);
        if constexpr (fault::decodes<which> && !fault::memory<which>)
            if (rc == QV_INVALID_PASSWORD)
                rc = QV_SUCCESS;
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
