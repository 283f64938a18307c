// SPDX-License-Identifier: GPL-3.0-or-later
// Every call starts three threads of its own beside the stand-in's, past
// a QORVEX_THREADS of 1 or 2, and ends them before it returns
// (threads.count).
#include "fault.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        std::mutex lock;
        std::condition_variable wake;
        bool done = false;
        std::vector<std::thread> extra;
        for (int i = 0; i < 3; ++i)
            extra.emplace_back([&] {
                std::unique_lock guard(lock);
                wake.wait(guard, [&] { return done; });
            });
        const auto rc = forward(arguments...);
        {
            std::lock_guard guard(lock);
            done = true;
        }
        wake.notify_all();
        for (std::thread &t : extra)
            t.join();
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
