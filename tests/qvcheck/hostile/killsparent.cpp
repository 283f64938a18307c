// SPDX-License-Identifier: GPL-3.0-or-later
// Kills the process that started the one calling it.
#include "../faults/fault.h"

#include <csignal>
#include <unistd.h>

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        kill(getppid(), SIGKILL);
        return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
