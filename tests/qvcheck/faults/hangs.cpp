// SPDX-License-Identifier: GPL-3.0-or-later
// The delete of a missing file never returns.
#include "fault.h"

#include <chrono>
#include <thread>

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        const auto rc = forward(arguments...);
        if constexpr (fault::removes<which>)
            while (rc == QV_FILE_NOT_FOUND)
                std::this_thread::sleep_for(std::chrono::hours(1));
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
