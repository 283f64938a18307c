// SPDX-License-Identifier: GPL-3.0-or-later
// A destination that is a folder answered as a missing folder, 3 for 5.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        const auto rc = forward(arguments...);
        if constexpr (fault::writesfile<which>) {
            std::error_code error;
            if (rc == QV_ACCESS_DENIED &&
                std::filesystem::is_directory(fault::pathof(fault::nth<1>(arguments...)), error))
                return decltype(rc)(QV_PATH_NOT_FOUND);
        }
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
