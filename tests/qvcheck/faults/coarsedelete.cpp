// SPDX-License-Identifier: GPL-3.0-or-later
// Breaks nothing: its delete reports at the ends, and between them only
// once it has worked 30 ms, the header's interval, its callback's time left
// out: as one that overwrites in 64 MiB pieces does for a small file. The
// middle report that it owes comes at the latest just before the last, so
// that it conforms however fast the machine runs.
#include "fault.h"

#include <chrono>

namespace {
struct coarsereports
{
    using clock = std::chrono::steady_clock;
    qv_progress callback = nullptr;
    clock::time_point start;
    clock::duration incallback{};
    uint64_t lastmiddle = 0;
    bool middlegiven = false;

    bool owed() const { return clock::now() - start - incallback >= std::chrono::milliseconds(30); }
    void call(uint64_t done, uint64_t total, qv_bool *cancel)
    {
        const auto before = clock::now();
        callback(done, total, cancel);
        incallback += clock::now() - before;
    }
};
coarsereports s_coarse;

void endsonly(uint64_t done, uint64_t total, qv_bool *cancel)
{
    coarsereports &c = s_coarse;
    *cancel = 0;
    if (done > 0 && done < total) {
        c.lastmiddle = done;
        if (!c.owed())
            return;
    } else if (done == total && !c.middlegiven && c.lastmiddle > 0 && c.owed()) {
        c.call(c.lastmiddle, total, cancel);
        c.middlegiven = true;
        if (*cancel)
            return;
    }
    c.middlegiven = c.middlegiven || (done > 0 && done < total);
    c.call(done, total, cancel);
}

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (fault::removes<which>) {
            s_coarse = {nullptr, coarsereports::clock::now(), {}, 0, false};
            return fault::between<which>(endsonly, s_coarse.callback, forward, arguments...);
        } else {
            return forward(arguments...);
        }
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
