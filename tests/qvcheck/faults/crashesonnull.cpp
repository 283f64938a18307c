// SPDX-License-Identifier: GPL-3.0-or-later
// The memory encode's null check for the password, done by reading it
// first: a null password crashes.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (which == qv::entrypoint::encodeMemory_qv) {
            const char16_t *password = fault::nth<fault::shapeof<which>::password>(arguments...);
            if (fault::isempty(password) && !password)
                return int32_t(QV_INVALID_PARAMETER);
        }
        return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
