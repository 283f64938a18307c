// SPDX-License-Identifier: GPL-3.0-or-later
// Every call sets the caller's umask to 077 and never puts it back
// (process.untouched).
#include "fault.h"

#include <sys/stat.h>

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        umask(077);
        return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
