// SPDX-License-Identifier: GPL-3.0-or-later
// A failure of a timed case, whose verdict rests on a time, is confirmed
// before it counts: the case runs again, and a failure that a later run
// does not repeat is unstable, neither a pass nor a failure.
#pragma once

#include "cases.h"

#include <functional>

namespace qvcheck {

// Runs of a timed case in all, the first included, before a failure counts.
constexpr unsigned timedruns = 3;

struct confirmation
{
    // The first run's, or the first failing run's when a later one passed.
    observation seen;
    // "failed 1 of 2 runs": empty when the verdict held in every run.
    std::string unstable;
};

// again runs the case once more in a fresh folder.
confirmation confirmed(const testcase &c, observation first, const std::function<observation()> &again);

} // namespace qvcheck
