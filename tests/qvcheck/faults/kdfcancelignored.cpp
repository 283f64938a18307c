// SPDX-License-Identifier: GPL-3.0-or-later
// A file or stream call does not stop while the key is derived: a cancel
// answered at a report of done 0 after the first is put off, the reports
// go on, and the call stops only at the first report that counts a byte.
#include "fault.h"

namespace {
qv_progress s_callback = nullptr;
bool s_first = true, s_putoff = false;

void putoff(uint64_t done, uint64_t total, qv_bool *cancel)
{
    s_callback(done, total, cancel);
    const bool deriving = done == 0 && !s_first;
    s_first = false;
    s_putoff = s_putoff || (deriving && *cancel);
    if (s_putoff)
        *cancel = deriving ? 0 : 1;
}

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        s_first = true;
        s_putoff = false;
        if constexpr (fault::memory<which>)
            return forward(arguments...);
        else
            return fault::between<which>(putoff, s_callback, forward, arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
