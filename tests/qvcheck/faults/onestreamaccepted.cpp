// SPDX-License-Identifier: GPL-3.0-or-later
// One stream as input and output is not refused: the call answers 0 and
// does nothing.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (fault::streams<which>) {
            qv_stream **input = fault::nth<0>(arguments...), **output = fault::nth<1>(arguments...);
            if (input && output && *input && *input == *output)
                return int32_t(QV_SUCCESS);
        }
        return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
