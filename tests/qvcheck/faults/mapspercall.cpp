// SPDX-License-Identifier: GPL-3.0-or-later
// Each call maps another 64 MiB and never gives them back, as a key
// derivation that keeps every region it had instead of the last one.
#include "fault.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// Held, or the compiler takes the memory for dead and drops it.
std::vector<void *> s_kept;

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (fault::haspassword<which>) {
            // Written, so that the pages are the process's and not only
            // promised; where there is no room, the call goes on without.
            constexpr size_t size = size_t(64) << 20;
            if (void *kept = std::malloc(size)) {
                std::memset(kept, 1, size);
                s_kept.push_back(kept);
            }
        }
        return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
