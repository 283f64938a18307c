// SPDX-License-Identifier: GPL-3.0-or-later
// Every call goes through a frame of 256 KiB on the caller's stack, which
// a thread of 32 KiB has not got (memory.smallstack).
#include "fault.h"

#include <cstdint>

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        volatile uint8_t frame[256 * 1024];
        // The far end first: the stack grows down towards it.
        frame[0] = 0;
        frame[sizeof frame - 1] = frame[0];
        return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
