// SPDX-License-Identifier: GPL-3.0-or-later
// The library lets a dlclose unmap it after a thread of its own has
// started: the one build not linked to stay loaded (threads.staysloaded).
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL { return forward(arguments...); }
};
} // namespace

QORVEX_FAULT_EXPORTS()
