// SPDX-License-Identifier: GPL-3.0-or-later
// A decoder that refuses a header past the limits of the key derivation
// only after the time a key takes, reported as a derivation is: with done 0.
#include "fault.h"

#include <chrono>
#include <thread>

namespace {
int32_t refusedlate(qv_progress callback, uint64_t total)
{
    qv_bool cancel = 0;
    for (int report = 0; callback && report < 5; ++report) {
        callback(0, total, &cancel);
        if (cancel)
            return QV_CANCELLED;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return QV_INVALID_DATA;
}

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        auto rc = forward(arguments...);
        if constexpr (fault::decodes<which> && !fault::memory<which>)
            if (rc == QV_INVALID_DATA) {
                const fault::bytes input = fault::inputof<which>(fault::nth<0>(arguments...));
                const fault::kdfcost k = fault::costof(input);
                if (k.memorykib > QV_KDF_MAXIMUM_MEMORY_KIB || k.passes > QV_KDF_MAXIMUM_PASSES ||
                    k.lanes > QV_KDF_MAXIMUM_LANES)
                    rc = refusedlate(fault::nth<fault::shapeof<which>::callback>(arguments...), input.size());
            }
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
