// SPDX-License-Identifier: GPL-3.0-or-later
// The threads that seal and open chunks and compute the key derivation's
// lanes. One pool lives for one call; its threads start as work arrives.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qv {

// QORVEX_THREADS when it holds a count from 1 to 256, else one thread a core.
unsigned workercount();

class workerpool
{
public:
    explicit workerpool(unsigned threads);
    workerpool(const workerpool &) = delete;
    workerpool &operator=(const workerpool &) = delete;
    // Finishes the queued tasks, then joins the threads.
    ~workerpool();

    unsigned size() const { return limit; }
    // Tasks must not throw. False, with nothing queued, when the pool has no
    // thread and can start none (a low process limit, say).
    bool submit(std::function<void()> task);

private:
    void serve();

    const unsigned limit;
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    std::vector<std::thread> threads;
    unsigned idle = 0;
    bool stopping = false;
};

// Tasks on a pool that one caller waits for together.
class taskgroup
{
public:
    explicit taskgroup(workerpool &pool) : pool(pool) {}
    taskgroup(const taskgroup &) = delete;
    taskgroup &operator=(const taskgroup &) = delete;
    ~taskgroup() { wait(); }

    // On the pool, or on the calling thread when the pool has no thread.
    void run(std::function<void()> task);
    // On the pool only: false, with nothing queued, when it has no thread.
    bool tryrun(std::function<void()> task);
    void wait();
    // Waits until the tasks are done or the deadline has passed; true when
    // they are done.
    bool waituntil(std::chrono::steady_clock::time_point deadline);

private:
    workerpool &pool;
    std::mutex lock;
    std::condition_variable finished;
    size_t pending = 0;
};

} // namespace qv
