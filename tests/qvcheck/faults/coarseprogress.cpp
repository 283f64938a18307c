// SPDX-License-Identifier: GPL-3.0-or-later
// Breaks nothing: its reports come in coarse steps, done in whole MiB and
// between the ends at most one each 40 ms, still about every 30 ms as the
// header has it and with every end kept.
#include "fault.h"

#include <algorithm>
#include <chrono>

namespace {
using clock = std::chrono::steady_clock;
qv_progress s_caller = nullptr;
clock::time_point s_last;
bool s_started = false;
uint64_t s_given = 0;

void coarse(uint64_t done, uint64_t total, qv_bool *cancel)
{
    *cancel = 0;
    const bool end = !s_started || done == total;
    if (!end && clock::now() - s_last < std::chrono::milliseconds(40))
        return;
    // Whole MiB between the ends, never below the last given.
    const uint64_t step = uint64_t(1) << 20;
    const uint64_t shown = end ? done : std::max(s_given, done / step * step);
    s_started = true;
    s_last = clock::now();
    s_given = shown;
    s_caller(shown, total, cancel);
}

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        s_started = false;
        s_given = 0;
        return fault::between<which>(coarse, s_caller, forward, arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
