// SPDX-License-Identifier: GPL-3.0-or-later
// Never finishes loading: it waits for good as it is loaded.
#include "onload.h"

#include <chrono>
#include <thread>

void hostile::onload()
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}
