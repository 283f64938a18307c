// SPDX-License-Identifier: GPL-3.0-or-later
// Stops the process that started the one calling it, which then waits for
// good for a child that has long ended.
#include "../faults/fault.h"

#include <csignal>
#include <unistd.h>

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        kill(getppid(), SIGSTOP);
        return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
