// SPDX-License-Identifier: GPL-3.0-or-later
// Each call locks another 16 KiB and never unlocks them, as a library that
// sets up a secure pool of its own at every load.
#include "fault.h"

#include <cstdlib>
#include <vector>

#if !defined(_WIN32)
#include <sys/mman.h>
#endif

namespace {
// Held, or the compiler takes the memory for dead and drops it.
std::vector<void *> s_locked;

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
#if !defined(_WIN32)
        constexpr size_t size = 16 << 10;
        if (void *pool = std::aligned_alloc(4096, size); pool && mlock(pool, size) == 0)
            s_locked.push_back(pool);
#endif
        return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
