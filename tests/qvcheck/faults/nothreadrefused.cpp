// SPDX-License-Identifier: GPL-3.0-or-later
// A call that cannot start a thread of its own gives up with
// QV_NOT_ENOUGH_MEMORY instead of working on the calling one (threads.fewer).
#include "fault.h"

#include <system_error>
#include <thread>

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        try {
            std::thread([] {}).join();
        } catch (const std::system_error &) {
            return decltype(forward(arguments...))(8);
        }
        return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
