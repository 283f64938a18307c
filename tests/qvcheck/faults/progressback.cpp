// SPDX-License-Identifier: GPL-3.0-or-later
// The second report that lies between the ends goes back to half of the
// one before. The reports of done 0 while the key is derived, as many as it
// takes, do not count.
#include "fault.h"

namespace {
qv_progress s_callback = nullptr;
uint64_t s_calls = 0, s_lastdone = 0;

void backonce(uint64_t done, uint64_t total, qv_bool *cancel)
{
    if (done > 0 && done < total && ++s_calls == 2)
        done = s_lastdone / 2;
    s_lastdone = done;
    s_callback(done, total, cancel);
}

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        s_calls = 0;
        return fault::between<which>(backonce, s_callback, forward, arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
