// SPDX-License-Identifier: GPL-3.0-or-later
// Starts a process in every call that leaves the caller's session and
// outlives the call: nothing that ends the caller's group ends it.
#include "../faults/fault.h"

#include <unistd.h>

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if (fork() == 0) {
            setsid();
            for (;;)
                pause();
        }
        return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
