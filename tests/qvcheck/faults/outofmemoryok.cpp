// SPDX-License-Identifier: GPL-3.0-or-later
// A call that runs out of memory answers 0 all the same, with garbage for
// its output: a partial file or a memory output left unzeroed.
#include "fault.h"

#include <cstring>

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        const auto rc = forward(arguments...);
        if (rc != QV_NOT_ENOUGH_MEMORY)
            return rc;
        if constexpr (fault::writesfile<which>)
            fault::writepartial(fault::nth<fault::shapeof<which>::destination>(arguments...));
        if constexpr (fault::memory<which>)
            std::memset(fault::nth<fault::shapeof<which>::output>(arguments...), 0x5A,
                        fault::nth<fault::shapeof<which>::length>(arguments...));
        return decltype(rc)(QV_SUCCESS);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
