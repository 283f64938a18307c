// SPDX-License-Identifier: GPL-3.0-or-later
// A stream output is written from its start, not at its position: the
// call seeks it to 0 first (stream.outputposition, stream.callsused).
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (fault::streams<which>) {
            qv_stream **output = fault::nth<1>(arguments...);
            if (output && *output && (*output)->seek)
                (*output)->seek(*output, 0, QV_SEEK_SET);
        }
        return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
