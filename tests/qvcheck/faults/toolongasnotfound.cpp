// SPDX-License-Identifier: GPL-3.0-or-later
// A name too long for the system answered as a missing folder, 3 for 206.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        return fault::answeredas(forward(arguments...), QV_FILENAME_EXCED_RANGE, QV_PATH_NOT_FOUND);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
