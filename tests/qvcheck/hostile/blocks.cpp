// SPDX-License-Identifier: GPL-3.0-or-later
// Never returns from any call.
#include "hostile.h"

#include <chrono>
#include <thread>

void hostile::duringcall()
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}
