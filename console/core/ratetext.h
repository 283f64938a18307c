// SPDX-License-Identifier: GPL-3.0-or-later
// The number on the "Rate: " line, without Qt, so that every system writes
// the same digits whatever locales it has installed.
#pragma once

#include <string>
#include <string_view>

namespace core {

// rate in fixed point with two decimals, the digits as the C locale writes
// them; then point (UTF-8) stands for the decimal point and group (UTF-8,
// empty for none) goes between every three digits before it.
std::string ratetext(double rate, std::string_view point, std::string_view group);

} // namespace core
