// SPDX-License-Identifier: GPL-3.0-or-later
// Progress reports to the caller's callback, on the calling thread.
#pragma once

#include "qorvex.h"

#include <chrono>
#include <cstdint>

namespace qv {

class progress
{
public:
    using clock = std::chrono::steady_clock;

    // A forced window redraw costs about 270 us: a report every 30 ms keeps
    // it under 1% of the call, and a cancel is seen within about that time.
    static constexpr std::chrono::milliseconds interval{30};

    progress(qv_progress callback, uint64_t total) : callback(callback), whole(total) {}

    uint64_t total() const { return whole; }
    // False without a callback: nobody to report to, nothing to wait for.
    bool active() const { return callback != nullptr; }
    // Calls back now; true when the caller asked to stop.
    bool report(uint64_t done);
    // Calls back only when the interval has passed since the last call began.
    bool tick(uint64_t done);
    // When tick would call back next.
    clock::time_point due() const;

private:
    qv_progress callback;
    uint64_t whole;
    clock::time_point last{};
};

} // namespace qv
