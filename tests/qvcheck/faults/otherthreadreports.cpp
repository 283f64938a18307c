// SPDX-License-Identifier: GPL-3.0-or-later
// Each report comes from a thread of the library's own, which the call
// waits for: not the calling thread.
#include "fault.h"

#include <thread>

namespace {
qv_progress s_callback = nullptr;

void fromanother(uint64_t done, uint64_t total, qv_bool *cancel)
{
    std::thread([=] { s_callback(done, total, cancel); }).join();
}

struct thisbuild
{
    QORVEX_FAULT_CALL { return fault::between<which>(fromanother, s_callback, forward, arguments...); }
};
} // namespace

QORVEX_FAULT_EXPORTS()
