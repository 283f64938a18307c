// SPDX-License-Identifier: GPL-3.0-or-later
// decodeStream_qv reports each of its two passes from 0 to the total,
// where each should count for half.
#include "fault.h"

namespace {
qv_progress s_callback = nullptr;

void eachinfull(uint64_t done, uint64_t total, qv_bool *cancel)
{
    const uint64_t half = total / 2;
    s_callback(done <= half ? done * 2 : (done - half) * 2, total, cancel);
}

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (which == qv::entrypoint::decodeStream_qv)
            return fault::between<which>(eachinfull, s_callback, forward, arguments...);
        else
            return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
