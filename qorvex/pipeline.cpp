// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline.h"

#include "progress.h"
#include "qorvex.h"
#include "records.h"
#include "secret.h"
#include "workerpool.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace qv {

namespace {

struct slot
{
    std::unique_ptr<uint8_t[]> buffer;
    int status = QV_SUCCESS;
    bool finished = false;
};

// Record i lives in slot i % slots.size(). The calling thread makes records
// available (loading them itself when the input cannot be read in
// parallel), the workers claim available records in order and seal or open
// them, and the calling thread retires them in order: it stores each one,
// which frees its slot for record i + slots.size().
class pipeline
{
public:
    // The calling thread writes the output alone (parallel writes to one
    // file only queue on its lock in the kernel), and four workers, each
    // reading and sealing at about 2 GB/s, keep well ahead of it. More only
    // add wake-ups and contention: measured slower.
    static constexpr uint64_t maxworkers = 4;

    pipeline(const recordpass &pass, recordio &io, workerpool &pool, progress &report)
        : pass(pass), io(io), report(report), workers(pool)
    {
        // Enough records in flight to keep the workers busy while the
        // calling thread stores, few enough to stay in the processor's
        // cache: the data then crosses memory only on its way in and out.
        recordsize = pass.layout.chunksize + format::taglength;
        const uint64_t bymemory = std::max<uint64_t>(2, (8u << 20) / recordsize);
        const uint64_t count = std::min({pass.layout.records, uint64_t{2} * pool.size(), bymemory});
        slots.resize(count);
        for (auto &s : slots)
            s.buffer.reset(new uint8_t[recordsize]);
        const unsigned free = pool.size() - std::min(io.helperthreads(), pool.size() - 1);
        threads = static_cast<unsigned>(std::min<uint64_t>({free, count, maxworkers}));
    }

    ~pipeline()
    {
        {
            std::lock_guard guard(lock);
            stopping = true;
        }
        space.notify_all();
        workers.wait();
        // The slots held plaintext, on its way in or out.
        for (auto &s : slots)
            wipe(s.buffer.get(), recordsize);
    }

    int run()
    {
        unsigned running = 0;
        try {
            while (running < threads && workers.tryrun([this] { work(); }))
                ++running;
        } catch (...) {
            // Fewer workers than planned still finish the job; none cannot.
            if (running == 0)
                return QV_NOT_ENOUGH_MEMORY;
        }
        // Without a thread of its own (a low process limit), the calling
        // thread does the workers' part as well.
        if (running == 0)
            solo.emplace(pass.key);
        while (result == QV_SUCCESS && retired < pass.layout.records) {
            offer();
            if (result == QV_SUCCESS)
                retire();
        }
        return result;
    }

private:
    size_t inlength(uint64_t index) const
    {
        return pass.sealing ? pass.layout.chunklength(index) : pass.layout.recordlength(index);
    }
    size_t outlength(uint64_t index) const
    {
        return pass.sealing ? pass.layout.recordlength(index) : pass.layout.chunklength(index);
    }
    slot &slotof(uint64_t index) { return slots[index % slots.size()]; }

    // Makes the records that fit into free slots available to the workers.
    void offer()
    {
        const uint64_t end = std::min<uint64_t>(pass.layout.records, retired + slots.size());
        uint64_t ready = available;
        if (io.concurrentload()) {
            ready = end;
        } else {
            for (; ready < end; ++ready) {
                result = io.load(ready, slotof(ready).buffer.get(), inlength(ready));
                if (result != QV_SUCCESS)
                    break;
            }
        }
        std::lock_guard guard(lock);
        // One waiting worker a record: waking them all costs every core a
        // context switch per record.
        for (; available < ready; ++available)
            space.notify_one();
    }

    void work()
    {
        recordcipher cipher(pass.key);
        std::unique_lock guard(lock);
        for (;;) {
            space.wait(guard, [this] { return stopping || claimed < available; });
            if (stopping)
                return;
            const uint64_t index = claimed++;
            guard.unlock();
            const int rc = process(index, cipher);
            guard.lock();
            slot &s = slotof(index);
            s.status = rc;
            s.finished = true;
            if (index == retired)
                done.notify_one();
        }
    }

    // Loads the record where the workers load, and seals or opens it.
    int process(uint64_t index, recordcipher &cipher)
    {
        slot &s = slotof(index);
        const bool last = index + 1 == pass.layout.records;
        int rc = QV_SUCCESS;
        if (io.concurrentload())
            rc = io.load(index, s.buffer.get(), inlength(index));
        if (rc == QV_SUCCESS)
            rc = pass.sealing ? cipher.seal(index, last, s.buffer.get(), inlength(index))
                              : cipher.open(index, last, s.buffer.get(), inlength(index));
        return rc;
    }

    // Waits for the oldest record, reporting while it waits, and stores it.
    void retire()
    {
        slot &s = slotof(retired);
        if (solo) {
            s.status = process(retired, *solo);
            s.finished = true;
        }
        std::unique_lock guard(lock);
        while (!s.finished) {
            if (!report.active()) {
                done.wait(guard);
                continue;
            }
            if (done.wait_until(guard, report.due()) == std::cv_status::timeout) {
                guard.unlock();
                const bool cancel = report.tick(pass.done(consumed));
                guard.lock();
                if (cancel) {
                    result = QV_CANCELLED;
                    return;
                }
            }
        }
        s.finished = false;
        guard.unlock();
        result = s.status;
        if (result == QV_SUCCESS)
            result = io.store(retired, s.buffer.get(), outlength(retired));
        if (result != QV_SUCCESS)
            return;
        consumed += inlength(retired);
        guard.lock();
        ++retired;
        guard.unlock();
        // The caller makes the last report, once the output is complete.
        if (retired < pass.layout.records && report.tick(pass.done(consumed)))
            result = QV_CANCELLED;
    }

    const recordpass &pass;
    recordio &io;
    progress &report;
    taskgroup workers;
    size_t recordsize = 0;
    unsigned threads = 0;
    std::vector<slot> slots;
    std::mutex lock;
    std::condition_variable space;
    std::condition_variable done;
    // Guarded by lock: available, claimed, retired, stopping and the slots'
    // status and finished.
    uint64_t available = 0;
    uint64_t claimed = 0;
    uint64_t retired = 0;
    bool stopping = false;
    // The calling thread's own.
    uint64_t consumed = 0;
    int result = QV_SUCCESS;
    std::optional<recordcipher> solo;
};

} // namespace

int runrecords(const recordpass &pass, recordio &io, workerpool &pool, progress &report)
{
    pipeline work(pass, io, pool, report);
    return work.run();
}

} // namespace qv
