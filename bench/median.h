// SPDX-License-Identifier: GPL-3.0-or-later
// The median of a benchmark's timings, the figure every benchmark here
// reports: the middle one, or the mean of the two middle ones.
#pragma once

#include <algorithm>
#include <vector>

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
