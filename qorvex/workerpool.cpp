// SPDX-License-Identifier: GPL-3.0-or-later
#include "workerpool.h"

#include "secret.h"

#include <cstdlib>

namespace qv {

unsigned workercount()
{
    if (const char *text = std::getenv("QORVEX_THREADS")) {
        char *end = nullptr;
        const long count = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && count >= 1 && count <= 256)
            return static_cast<unsigned>(count);
    }
    const unsigned cores = std::thread::hardware_concurrency();
    return cores ? cores : 1;
}

workerpool::workerpool(unsigned threads) : limit(threads ? threads : 1) {}

workerpool::~workerpool()
{
    {
        std::lock_guard guard(lock);
        stopping = true;
    }
    wake.notify_all();
    for (auto &thread : threads)
        thread.join();
}

bool workerpool::submit(std::function<void()> task)
{
    std::unique_lock guard(lock);
    tasks.push_back(std::move(task));
    if (tasks.size() > idle && threads.size() < limit) {
        try {
            threads.emplace_back([this] { serve(); });
        } catch (...) {
            // No thread, or no room to keep one: the queued task still runs
            // if any thread exists; with none, the caller must hear of it.
            if (threads.empty()) {
                tasks.pop_back();
                return false;
            }
        }
    }
    guard.unlock();
    wake.notify_one();
    return true;
}

void workerpool::serve()
{
    std::unique_lock guard(lock);
    for (;;) {
        ++idle;
        wake.wait(guard, [this] { return stopping || !tasks.empty(); });
        --idle;
        if (tasks.empty()) {
            // The tasks' keys are closed by now; their copies on this
            // stack go with the thread.
            guard.unlock();
            wipestack();
            return;
        }
        auto task = std::move(tasks.front());
        tasks.pop_front();
        guard.unlock();
        task();
        guard.lock();
    }
}

void taskgroup::run(std::function<void()> task)
{
    // A copy stays here for the case that the pool cannot take it.
    if (!tryrun(task))
        task();
}

bool taskgroup::tryrun(std::function<void()> task)
{
    {
        std::lock_guard guard(lock);
        ++pending;
    }
    bool queued = false;
    try {
        queued = pool.submit([this, task = std::move(task)] {
            task();
            std::lock_guard guard(lock);
            if (--pending == 0)
                finished.notify_all();
        });
    } catch (...) {
        std::lock_guard guard(lock);
        --pending;
        throw;
    }
    if (!queued) {
        std::lock_guard guard(lock);
        --pending;
    }
    return queued;
}

void taskgroup::wait()
{
    std::unique_lock guard(lock);
    finished.wait(guard, [this] { return pending == 0; });
}

bool taskgroup::waituntil(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock guard(lock);
    return finished.wait_until(guard, deadline, [this] { return pending == 0; });
}

} // namespace qv
