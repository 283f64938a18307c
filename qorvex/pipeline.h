// SPDX-License-Identifier: GPL-3.0-or-later
// Seals or opens every record of a layout, several at once on the worker
// pool, while the calling thread keeps them in order, reports progress and
// watches for a cancel.
#pragma once

#include "format.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace qv {

class progress;
class workerpool;

// Where the records' input comes from and their output goes.
class recordio
{
public:
    virtual ~recordio() = default;
    // True when load may run on the workers, in any order; else the calling
    // thread loads one record after the other. store always runs on the
    // calling thread, in order: parallel writes to one file only queue on
    // its lock in the kernel.
    virtual bool concurrentload() const = 0;
    // Threads of the pool that the io's own tasks use: the records leave
    // them free, one at least for themselves.
    virtual unsigned helperthreads() const { return 0; }
    virtual int load(uint64_t index, uint8_t *buffer, size_t length) = 0;
    virtual int store(uint64_t index, const uint8_t *buffer, size_t length) = 0;
};

struct recordpass
{
    const format::layout &layout;
    const uint8_t *key;
    bool sealing;
    // The done count to report once this many input bytes are through.
    std::function<uint64_t(uint64_t)> done;
};

// QV_SUCCESS once every record is stored; else the first failure, or
// QV_CANCELLED. Nothing is stored after a failed record.
int runrecords(const recordpass &pass, recordio &io, workerpool &pool, progress &report);

} // namespace qv
