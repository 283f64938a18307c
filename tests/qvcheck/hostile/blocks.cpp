// SPDX-License-Identifier: GPL-3.0-or-later
// Never returns from any call.
#include "../faults/fault.h"

#include <chrono>
#include <thread>

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
        return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
