// SPDX-License-Identifier: GPL-3.0-or-later
// A file cut where a record ends, or after the header alone, decodes with
// 0, as from a decoder that stops at the last whole record it finds.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        auto rc = forward(arguments...);
        if constexpr (fault::files<which> && fault::decodes<which>)
            if (rc == QV_INVALID_DATA) {
                const fault::bytes e = fault::inputof<which>(fault::nth<0>(arguments...));
                if (e.size() >= fault::prefix && (e.size() - fault::prefix) % fault::record == 0) {
                    fault::writepartial(fault::nth<1>(arguments...));
                    rc = QV_SUCCESS;
                }
            }
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
