// SPDX-License-Identifier: GPL-3.0-or-later
// An encoded file or stream that ends where a record does is taken as
// whole.
#include "fault.h"

namespace {
bool cutatrecord(const fault::bytes &e)
{
    return e.size() > fault::prefix && (e.size() - fault::prefix) % fault::record == 0;
}

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        auto rc = forward(arguments...);
        if constexpr (fault::decodes<which> && !fault::memory<which>)
            if (rc == QV_INVALID_DATA && cutatrecord(fault::inputof<which>(fault::nth<0>(arguments...))))
                rc = QV_SUCCESS;
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
