// SPDX-License-Identifier: GPL-3.0-or-later
// A file encode that succeeds leaves its source empty.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        const auto rc = forward(arguments...);
        if constexpr (which == qv::entrypoint::encodefile_qv)
            if (rc == QV_SUCCESS)
                std::filesystem::resize_file(fault::pathof(fault::nth<0>(arguments...)), 0);
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
