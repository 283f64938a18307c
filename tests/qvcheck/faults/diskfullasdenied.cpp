// SPDX-License-Identifier: GPL-3.0-or-later
// A file output that ran out of space answered as one that may not be
// written, 5 for 112 (codes.diskfull).
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        const auto rc = forward(arguments...);
        if constexpr (fault::writesfile<which>)
            return fault::answeredas(rc, QV_DISK_FULL, QV_ACCESS_DENIED);
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
