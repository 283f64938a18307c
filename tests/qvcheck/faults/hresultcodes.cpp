// SPDX-License-Identifier: GPL-3.0-or-later
// An invalid parameter answered as the HRESULT that wraps its code,
// 0x80070057 for 87: a code that the header does not list.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        return fault::answeredas(forward(arguments...), QV_INVALID_PARAMETER,
                                 0x80070000u | QV_INVALID_PARAMETER);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
