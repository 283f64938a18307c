// SPDX-License-Identifier: GPL-3.0-or-later
// The report at the total is left out, so that the last one stops short of
// it.
#include "fault.h"

namespace {
qv_progress s_callback = nullptr;

void shortofend(uint64_t done, uint64_t total, qv_bool *cancel)
{
    if (done > 0 && done == total)
        *cancel = 0;
    else
        s_callback(done, total, cancel);
}

struct thisbuild
{
    QORVEX_FAULT_CALL { return fault::between<which>(shortofend, s_callback, forward, arguments...); }
};
} // namespace

QORVEX_FAULT_EXPORTS()
