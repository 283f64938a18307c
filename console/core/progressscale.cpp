// SPDX-License-Identifier: GPL-3.0-or-later
#include "progressscale.h"

#include <cmath>

namespace core {

namespace {

// Nearest, halves to even: nearbyint under the default rounding mode. The
// clamp only keeps a done beyond its total from overflowing the conversion.
int32_t toprogress(double value)
{
    return static_cast<int32_t>(std::fmin(std::nearbyint(value), progressdivisor));
}

} // namespace

progressposition scaleprogress(uint64_t done, uint64_t total)
{
    const double t = static_cast<double>(total);
    const double d = static_cast<double>(done);
    double scale = t > progressdivisor ? t / progressdivisor : 1;
    if (scale < 1)
        scale = 1;
    return {toprogress(t / scale), toprogress(d / scale)};
}

} // namespace core
