// SPDX-License-Identifier: GPL-3.0-or-later
// Breaks progress.cadence: between the ends, a report once a second, not
// about every 30 ms. A call that works less than a second gives none.
#include "fault.h"

#include <chrono>

namespace {
using clock = std::chrono::steady_clock;
qv_progress s_caller = nullptr;
clock::time_point s_last;
bool s_started = false;

void everysecond(uint64_t done, uint64_t total, qv_bool *cancel)
{
    *cancel = 0;
    const bool end = !s_started || done == total;
    if (!end && clock::now() - s_last < std::chrono::seconds(1))
        return;
    s_started = true;
    s_last = clock::now();
    s_caller(done, total, cancel);
}

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        s_started = false;
        return fault::between<which>(everysecond, s_caller, forward, arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
