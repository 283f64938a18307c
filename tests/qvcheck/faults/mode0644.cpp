// SPDX-License-Identifier: GPL-3.0-or-later
// A file output gets mode 0644 whatever it replaced.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        const auto rc = forward(arguments...);
        if constexpr (fault::writesfile<which>)
            if (rc == QV_SUCCESS)
                std::filesystem::permissions(fault::pathof(fault::nth<1>(arguments...)),
                                             std::filesystem::perms(0644));
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
