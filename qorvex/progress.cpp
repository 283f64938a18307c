// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress.h"

namespace qv {

// Stamps the time before calling back, so the callback's own duration counts toward the interval;
// tick comes through here once that has passed.
bool progress::report(uint64_t done)
{
    if (!callback)
        return false;
    last = clock::now();
    qv_bool cancel = 0;
    callback(done, whole, &cancel);
    return cancel != 0;
}

bool progress::tick(uint64_t done)
{
    return callback && clock::now() >= due() && report(done);
}

progress::clock::time_point progress::due() const
{
    return last + interval;
}

} // namespace qv
