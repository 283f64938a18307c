// SPDX-License-Identifier: GPL-3.0-or-later
// A cancel is noted but not obeyed: the call does all its work, writes its
// output, and only then answers QV_CANCELLED.
#include "fault.h"

namespace {
qv_progress s_callback = nullptr;
bool s_cancelasked = false;

void ignorecancel(uint64_t done, uint64_t total, qv_bool *cancel)
{
    s_callback(done, total, cancel);
    s_cancelasked = s_cancelasked || *cancel;
    *cancel = 0;
}

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        s_cancelasked = false;
        const auto rc = fault::between<which>(ignorecancel, s_callback, forward, arguments...);
        return s_cancelasked ? decltype(rc)(QV_CANCELLED) : rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
