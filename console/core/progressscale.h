// SPDX-License-Identifier: GPL-3.0-or-later
// The progress bar's numbers, without Qt: the bar holds signed 32-bit
// values, so a 64-bit total is scaled below 2147483647.
#pragma once

#include <cstdint>

namespace core {

inline constexpr int32_t progressdivisor = 2147483647;

struct progressposition
{
    int32_t maximum;
    int32_t position;
};

// Both divided by total / progressdivisor when total is above it, rounded
// to the nearest value, halves to the even one.
progressposition scaleprogress(uint64_t done, uint64_t total);

} // namespace core
