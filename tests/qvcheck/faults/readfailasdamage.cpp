// SPDX-License-Identifier: GPL-3.0-or-later
// A stream input that fails or ends early answered as damaged data, 13 for
// 5.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (fault::streams<which>)
            return fault::answeredas(forward(arguments...), QV_ACCESS_DENIED, QV_INVALID_DATA);
        else
            return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
