// SPDX-License-Identifier: GPL-3.0-or-later
// A stream input that fails or ends early answered as damaged data, 13 for
// 5.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        const auto rc = forward(arguments...);
        if constexpr (fault::streams<which>)
            if (rc == QV_ACCESS_DENIED)
                return decltype(rc)(QV_INVALID_DATA);
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
