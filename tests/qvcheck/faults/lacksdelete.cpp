// SPDX-License-Identifier: GPL-3.0-or-later
// The library exports every entry point but the one that removes.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL { return forward(arguments...); }
};
} // namespace

#define LACKSDELETE_EXPORT(name, family, direction) LACKSDELETE_##direction(name, family, direction)
#define LACKSDELETE_encode QORVEX_FAULT_EXPORT
#define LACKSDELETE_decode QORVEX_FAULT_EXPORT
#define LACKSDELETE_remove(...)
QORVEX_ENTRYPOINTS(LACKSDELETE_EXPORT)
