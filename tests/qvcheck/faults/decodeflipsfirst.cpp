// SPDX-License-Identifier: GPL-3.0-or-later
// decodeMemory_qv gets the first byte wrong: one bit of it flipped, so
// that it no longer inverts encodeMemory_qv.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        const auto rc = forward(arguments...);
        if constexpr (which == qv::entrypoint::decodeMemory_qv)
            if (rc == QV_SUCCESS && fault::nth<2>(arguments...) > 0)
                fault::nth<1>(arguments...)[0] ^= 1;
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
