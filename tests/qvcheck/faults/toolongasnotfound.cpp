// SPDX-License-Identifier: GPL-3.0-or-later
// A name too long for the system answered as a missing folder, 3 for 206.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        const auto rc = forward(arguments...);
        return rc == QV_FILENAME_EXCED_RANGE ? decltype(rc)(QV_PATH_NOT_FOUND) : rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
