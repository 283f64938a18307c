// SPDX-License-Identifier: GPL-3.0-or-later
// encodefile_qv ten times as long and a second more: far past what a busy
// machine does to a timing, whose stalls of half a second were seen to
// turn a pair of runs of a build only ten times as slow.
#include "fault.h"

#include <chrono>
#include <thread>

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        const auto start = std::chrono::steady_clock::now();
        const auto rc = forward(arguments...);
        if constexpr (which == qv::entrypoint::encodefile_qv)
            std::this_thread::sleep_for(9 * (std::chrono::steady_clock::now() - start) +
                                        std::chrono::seconds(1));
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
