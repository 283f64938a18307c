// SPDX-License-Identifier: GPL-3.0-or-later
// A missing destination folder answered as a missing file, 2 for 3: one
// "no such file" error of the system for both.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        return fault::answeredas(forward(arguments...), QV_PATH_NOT_FOUND, QV_FILE_NOT_FOUND);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
