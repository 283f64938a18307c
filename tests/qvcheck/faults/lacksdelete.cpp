// SPDX-License-Identifier: GPL-3.0-or-later
// The library exports every entry point but the one that removes.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL { return forward(arguments...); }
};
} // namespace

// Every entry point of the list but deletefile_qv, chosen by name so that
// one the list gains is exported too: the name of the one left out expands
// to two arguments, which moves the choice from the export to nothing.
#define LACKSDELETE_LEFTOUT_deletefile_qv ~, LACKSDELETE_NOTHING
#define LACKSDELETE_NOTHING(...)
#define LACKSDELETE_SECOND(first, second, ...) second
#define LACKSDELETE_CHOOSE(...) LACKSDELETE_SECOND(__VA_ARGS__, QORVEX_FAULT_EXPORT, )
#define LACKSDELETE_EXPORT(name, family, direction)                                                          \
    LACKSDELETE_CHOOSE(LACKSDELETE_LEFTOUT_##name)(name, family, direction)
QORVEX_ENTRYPOINTS(LACKSDELETE_EXPORT)
