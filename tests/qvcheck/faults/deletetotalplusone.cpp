// SPDX-License-Identifier: GPL-3.0-or-later
// The delete's reports give a total one byte more than the file's data, as
// one that counts its closing flush would: its last report falls short.
#include "fault.h"

namespace {
qv_progress s_callback = nullptr;

void onemore(uint64_t done, uint64_t total, qv_bool *cancel)
{
    s_callback(done, total + 1, cancel);
}

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (fault::removes<which>)
            return fault::between<which>(onemore, s_callback, forward, arguments...);
        else
            return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
