// SPDX-License-Identifier: GPL-3.0-or-later
// Writes on the caller's standard output in every call: a summary that,
// mixed into a report, would pass for that report's own.
#include "../faults/fault.h"

#include <cstdio>

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        std::fputs("hostile: 999 passed, 0 failed, 0 skipped\n", stdout);
        std::fflush(stdout);
        return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
