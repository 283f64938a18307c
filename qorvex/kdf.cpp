// SPDX-License-Identifier: GPL-3.0-or-later
#include "kdf.h"

#include "argon2.h"
#include "crypto.h"
#include "largememory.h"
#include "progress.h"
#include "qorvex.h"
#include "workerpool.h"

#include <atomic>
#include <cstring>

namespace qv {

bool acceptable(const kdfparams &params)
{
    return params.lanes >= 1 && params.lanes <= maximumlanes && params.passes >= 1 &&
           params.passes <= maximumpasses && params.memorykib >= 8 * params.lanes &&
           params.memorykib <= maximummemorykib;
}

namespace {

// The lanes of one slice on the pool, while the calling thread waits in
// steps of the progress interval and reads the cancel answer after each.
class lanesteps
{
public:
    lanesteps(workerpool &pool, progress &report) : group(pool), report(report) {}
    // The tasks still queued when the pool goes are run and see the stop.
    ~lanesteps()
    {
        stop = true;
        group.wait();
    }

    void run(std::function<void()> task) { group.run(std::move(task)); }

    // False once the caller asked to stop: the running lanes see it within
    // microseconds, and this returns when they have.
    bool wait()
    {
        while (report.active() && !stop && !group.waituntil(report.due()))
            if (report.tick(0))
                stop = true;
        group.wait();
        return !stop;
    }

    std::atomic<bool> stop = false;

private:
    taskgroup group;
    progress &report;
};

} // namespace

int argon2id(const secret &password, const uint8_t *salt, size_t saltlength, const char *context,
             const kdfparams &params, workerpool &pool, progress &report, secret &out)
{
    const argon2::geometry shape(params);
    largememory memory(shape.blocks * argon2::blockbytes);
    if (!memory.data())
        return QV_NOT_ENOUGH_MEMORY;
    argon2::instance work(shape, static_cast<argon2::block *>(memory.data()));
    {
        // The empty password is let in with a fixed first byte, which keeps
        // all others apart: the files of earlier builds were made that way,
        // as libgcrypt refused an empty one.
        secret passphrase(password.size() + 1);
        passphrase.data()[0] = 'P';
        std::memcpy(passphrase.data() + 1, password.data(), password.size());
        if (const gcry_error_t error =
                work.prehash(passphrase.data(), passphrase.size(), salt, saltlength,
                             reinterpret_cast<const uint8_t *>(context), std::strlen(context)))
            return crypto::failure(error, QV_INVALID_DATA);
    }

    // Each lane's memory is faulted in, written and wiped on a worker: only
    // the lanes' last blocks and the tag pass through the calling thread.
    lanesteps steps(pool, report);
    // Wiped, each lane's pages go back to the system lazily, for the next
    // derivation to find them in place unless the system needed them.
    const auto wipe = [&work, &memory, &shape](uint32_t lane) {
        work.wipe(lane);
        const uint64_t lanebytes = uint64_t{shape.lanelength} * argon2::blockbytes;
        memory.handback(static_cast<uint8_t *>(memory.data()) + lane * lanebytes, lanebytes);
    };
    bool whole = true;
    try {
        for (uint32_t pass = 0; whole && pass < shape.passes; ++pass)
            for (uint32_t slice = 0; whole && slice < argon2::slices; ++slice) {
                for (uint32_t lane = 0; lane < shape.lanes; ++lane)
                    steps.run(
                        [&work, &steps, pass, slice, lane] { work.fill(pass, slice, lane, steps.stop); });
                whole = steps.wait();
            }
    } catch (...) {
        // No memory to queue a lane: what was written is wiped here.
        steps.stop = true;
        steps.wait();
        for (uint32_t lane = 0; lane < shape.lanes; ++lane)
            wipe(lane);
        return QV_NOT_ENOUGH_MEMORY;
    }
    secret tag(argon2::taglength);
    if (whole)
        work.finish(tag.data());
    try {
        for (uint32_t lane = 0; lane < shape.lanes; ++lane)
            steps.run([&wipe, lane] { wipe(lane); });
    } catch (...) {
        steps.wait();
        for (uint32_t lane = 0; lane < shape.lanes; ++lane)
            wipe(lane);
    }
    // The wipe reports too: a cancel answered there stops the call as well.
    if (!steps.wait() || !whole)
        return QV_CANCELLED;
    out = std::move(tag);
    return QV_SUCCESS;
}

} // namespace qv
