// SPDX-License-Identifier: GPL-3.0-or-later
// The memory decode writes the byte after the length.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        const auto rc = forward(arguments...);
        if constexpr (which == qv::entrypoint::decodeMemory_qv)
            fault::nth<1>(arguments...)[fault::nth<2>(arguments...)] = 0;
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
