// SPDX-License-Identifier: GPL-3.0-or-later
// The memory pair salts its key with the process's id: within one process
// it is deterministic and inverts, but no other process gets the same
// output, and the key no longer comes from the password alone.
#include "fault.h"

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (fault::memory<which>)
            return fault::withpassword<which>(
                [](std::u16string password) {
                    return password + std::u16string(1, char16_t(0x4E00 + getpid() % 4096));
                },
                forward, arguments...);
        else
            return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
