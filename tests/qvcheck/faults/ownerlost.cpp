// SPDX-License-Identifier: GPL-3.0-or-later
// A replaced file becomes the caller's, in the caller's group, even where
// root could give it back to its owner (encodefile.owner).
#include "fault.h"

#include <unistd.h>

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        const auto rc = forward(arguments...);
        if constexpr (fault::writesfile<which>)
            if (rc == QV_SUCCESS)
                (void)!chown(fault::pathof(fault::nth<1>(arguments...)).c_str(), geteuid(), getegid());
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
