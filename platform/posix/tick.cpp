// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform.h"

#include <time.h>

namespace platform {

int64_t tickcount()
{
    // CLOCK_MONOTONIC does not jump when the wall clock is set.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace platform
