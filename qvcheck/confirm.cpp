// SPDX-License-Identifier: GPL-3.0-or-later
#include "confirm.h"

namespace qvcheck {

namespace {

bool fails(const testcase &c, const observation &seen)
{
    // A skipped run never counts as a failure, whatever it got.
    return seen.skipped.empty() && seen.got != c.expected;
}

} // namespace

confirmation confirmed(const testcase &c, observation first, const std::function<observation()> &again)
{
    confirmation out{std::move(first), ""};
    if (!c.timed || !fails(c, out.seen))
        return out;
    // Run 1 is the one passed in as first, so a pass in run 3 returns "failed 2 of 3 runs".
    for (unsigned run = 2; run <= timedruns; ++run) {
        const observation next = again();
        if (!fails(c, next)) {
            out.unstable = "failed " + std::to_string(run - 1) + " of " + std::to_string(run) + " runs";
            return out;
        }
    }
    return out;
}

} // namespace qvcheck
