// SPDX-License-Identifier: GPL-3.0-or-later
// encodefile_qv and decodefile_qv: records go between two locked files on
// the worker threads; the output is a temporary until it is complete.
#include "codec.h"
#include "fileio.h"
#include "pipeline.h"
#include "progress.h"
#include "workerpool.h"

#include <algorithm>
#include <atomic>

namespace qv {

namespace {

class filerecords final : public recordio
{
public:
    filerecords(const lockedfile &in, const lockedfile &out, const format::layout &layout, bool sealing,
                workerpool &pool)
        : in(in), out(out), layout(layout), sealing(sealing), flushing(pool.size() > 1), flushes(pool)
    {
    }
    // Once the call is over, the hints still to come only delay its return:
    // after a cancel each one may wait for the device's queue.
    ~filerecords() override { over = true; }

    bool concurrentload() const override { return true; }
    unsigned helperthreads() const override { return flushing ? 1 : 0; }

    int load(uint64_t index, uint8_t *buffer, size_t length) override
    {
        return in.readat(sealing ? layout.chunkoffset(index) : layout.recordoffset(index), buffer, length);
    }

    int store(uint64_t index, const uint8_t *buffer, size_t length) override
    {
        const uint64_t at = sealing ? layout.recordoffset(index) : layout.chunkoffset(index);
        const int rc = out.writeat(at, buffer, length);
        if (rc != QV_SUCCESS)
            return rc;
        // Starting the device writes costs the writing thread as much again
        // as the writes themselves: another thread does it, in batches.
        // Only whole megabytes: a page still half written would go to the
        // device twice, and its next write might wait for the first.
        const uint64_t end = (at + length) & ~uint64_t{(1 << 20) - 1};
        if (flushing && end >= flushed + flushbatch) {
            // In steps of a megabyte: one that waits for the device's
            // queue holds up the end of a call by that much at most. A
            // hint that finds no thread is dropped: the final flush does
            // its work all the same.
            (void)flushes.tryrun([this, from = flushed, end] {
                for (uint64_t step = from; step < end && !over; step += flushstep)
                    out.startflush(step, std::min(flushstep, end - step));
            });
            flushed = end;
        }
        return QV_SUCCESS;
    }

private:
    static constexpr uint64_t flushbatch = 8 << 20;
    static constexpr uint64_t flushstep = 1 << 20;

    const lockedfile &in;
    const lockedfile &out;
    const format::layout &layout;
    const bool sealing;
    // One thread of the call's pool, counted in its limit; with a pool of
    // one the writes go to the device at the final flush.
    const bool flushing;
    uint64_t flushed = 0;
    std::atomic<bool> over = false;
    taskgroup flushes;
};

// After the last read: a source that changed while it was read may have
// given bytes that were never its content at any one time.
int checksource(int rc, const lockedfile &in)
{
    if (rc != QV_SUCCESS && rc != QV_ACCESS_DENIED)
        return rc;
    const int stable = in.unchanged();
    return stable != QV_SUCCESS ? stable : rc;
}

// The last report comes when the output is on the device, before it takes
// the destination's name: a cancel even then leaves the destination alone.
int finish(int rc, const lockedfile &in, replacement &out, progress &report)
{
    if ((rc = checksource(rc, in)) != QV_SUCCESS)
        return rc;
    if ((rc = out.file().flush()) != QV_SUCCESS)
        return rc;
    if (report.report(report.total()))
        return QV_CANCELLED;
    return out.commit();
}

} // namespace

int encodefile(const char16_t *source, const char16_t *destination, const secret &password,
               qv_progress callback, const encoding &how)
{
    if (!representable(source) || !representable(destination))
        return QV_INVALID_PARAMETER;
    lockedfile in;
    replacement out;
    int rc = openlocked(source, in);
    if (rc == QV_SUCCESS)
        rc = out.prepare(destination, in);
    if (rc == QV_SUCCESS)
        rc = out.create();
    if (rc != QV_SUCCESS)
        return rc;

    progress report(callback, in.size());
    workerpool pool(workercount());
    format::keys keys;
    format::prefix prefix;
    if ((rc = format::beginencoding(report, password, how.chunksize, how.kdf, pool, keys, prefix)) !=
            QV_SUCCESS ||
        (rc = out.file().writeat(0, prefix.data(), prefix.size())) != QV_SUCCESS)
        return rc;

    const auto layout = format::layout::forpayload(how.chunksize, in.size());
    filerecords io(in, out.file(), layout, true, pool);
    rc = runrecords({layout, keys.payload.data(), true, [](uint64_t n) { return n; }}, io, pool, report);
    return finish(rc, in, out, report);
}

int decodefile(const char16_t *source, const char16_t *destination, const secret &password,
               qv_progress callback)
{
    if (!representable(source) || !representable(destination))
        return QV_INVALID_PARAMETER;
    lockedfile in;
    replacement out;
    int rc = openlocked(source, in);
    if (rc == QV_SUCCESS)
        rc = out.prepare(destination, in);
    if (rc != QV_SUCCESS)
        return rc;

    // Everything that needs no key is checked before the slow derivation.
    format::prefix prefix;
    format::parameters params;
    if (in.size() < prefix.size())
        return QV_INVALID_DATA;
    if ((rc = in.readat(0, prefix.data(), prefix.size())) != QV_SUCCESS)
        return rc;
    const auto layout = format::checkencoded(prefix, in.size(), params);
    if (!layout)
        return QV_INVALID_DATA;

    progress report(callback, in.size());
    workerpool pool(workercount());
    format::keys keys;
    if ((rc = format::unlock(report, password, prefix, params, pool, keys)) != QV_SUCCESS ||
        (rc = out.create()) != QV_SUCCESS)
        return rc;

    filerecords io(in, out.file(), *layout, false, pool);
    const auto done = [](uint64_t n) { return format::prefixlength + n; };
    rc = runrecords({*layout, keys.payload.data(), false, done}, io, pool, report);
    return finish(rc, in, out, report);
}

} // namespace qv
