// SPDX-License-Identifier: GPL-3.0-or-later
// Every call leaves a thread of its own behind, idle for as long as the
// process lives (threads.lifetime, process.untouched).
#include "fault.h"

#include <chrono>
#include <thread>

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        std::thread([] {
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(1));
        }).detach();
        return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
