// SPDX-License-Identifier: GPL-3.0-or-later
// The delete leaves out its first report, the one of done 0: the caller
// hears of it first when bytes are already overwritten.
#include "fault.h"

namespace {
qv_progress s_callback = nullptr;
bool s_first = true;

void notfirst(uint64_t done, uint64_t total, qv_bool *cancel)
{
    if (!s_first)
        s_callback(done, total, cancel);
    s_first = false;
}

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        s_first = true;
        if constexpr (fault::removes<which>)
            return fault::between<which>(notfirst, s_callback, forward, arguments...);
        else
            return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
