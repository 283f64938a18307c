// SPDX-License-Identifier: GPL-3.0-or-later
// A memory call cancelled at a report while the key is derived (done 0,
// after the first report) leaves its output holding the input, not zero.
#include "fault.h"

#include <algorithm>

namespace {
qv_progress s_callback = nullptr;
uint64_t s_reports = 0;
bool s_cancelinkdf = false;

void notecancel(uint64_t done, uint64_t total, qv_bool *cancel)
{
    s_callback(done, total, cancel);
    s_cancelinkdf = s_cancelinkdf || (*cancel && done == 0 && s_reports > 0);
    ++s_reports;
}

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        s_reports = 0;
        s_cancelinkdf = false;
        const auto rc = fault::between<which>(notecancel, s_callback, forward, arguments...);
        if constexpr (fault::memory<which>) {
            using at = fault::shapeof<which>;
            const uint8_t *input = fault::nth<at::input>(arguments...);
            uint8_t *output = fault::nth<at::output>(arguments...);
            if (rc == QV_CANCELLED && s_cancelinkdf && input != output)
                std::copy(input, input + fault::nth<at::length>(arguments...), output);
        }
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
