// SPDX-License-Identifier: GPL-3.0-or-later
// The caller's stream variables come back swapped: the library replaces
// the objects it was given.
#include "fault.h"

#include <utility>

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        const auto rc = forward(arguments...);
        if constexpr (fault::streams<which>) {
            qv_stream **input = fault::nth<0>(arguments...), **output = fault::nth<1>(arguments...);
            if (input && output)
                std::swap(*input, *output);
        }
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
