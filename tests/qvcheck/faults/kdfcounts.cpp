// SPDX-License-Identifier: GPL-3.0-or-later
// The reports while the key is derived count a byte as done: every report
// of done 0 after the first says 1.
#include "fault.h"

namespace {
qv_progress s_callback = nullptr;
bool s_first = true;

void countone(uint64_t done, uint64_t total, qv_bool *cancel)
{
    s_callback(done == 0 && !s_first && total > 0 ? 1 : done, total, cancel);
    s_first = false;
}

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        s_first = true;
        return fault::between<which>(countone, s_callback, forward, arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
