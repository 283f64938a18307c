// SPDX-License-Identifier: GPL-3.0-or-later
// A cancel at the last report is not obeyed: the call finishes, a file
// output takes its name, and only then the call answers QV_CANCELLED.
#include "fault.h"

namespace {
qv_progress s_callback = nullptr;
bool s_cancelasked = false;

void lastignored(uint64_t done, uint64_t total, qv_bool *cancel)
{
    s_callback(done, total, cancel);
    if (done == total && *cancel) {
        s_cancelasked = true;
        *cancel = 0;
    }
}

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        s_cancelasked = false;
        const auto rc = fault::between<which>(lastignored, s_callback, forward, arguments...);
        return s_cancelasked ? decltype(rc)(QV_CANCELLED) : rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
