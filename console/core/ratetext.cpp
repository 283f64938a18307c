// SPDX-License-Identifier: GPL-3.0-or-later
#include "ratetext.h"

#include <array>
#include <charconv>
#include <cmath>

namespace core {

std::string ratetext(double rate, std::string_view point, std::string_view group)
{
    // to_chars, unlike printf and the streams, never reads the process's
    // locale; fixed point of the largest double fits in 310 characters.
    std::array<char, 400> digits;
    const auto written =
        std::to_chars(digits.data(), digits.data() + digits.size(), rate, std::chars_format::fixed, 2);
    const std::string_view c(digits.data(), static_cast<size_t>(written.ptr - digits.data()));
    if (!std::isfinite(rate))
        return std::string(c);
    // Grouping is done by hand: the standard library groups only through a
    // locale, and QLocale's own grouping varies (none in es_ES, by two in
    // en_IN).
    const size_t sign = c.front() == '-' ? 1 : 0;
    const size_t dot = c.find('.');
    const std::string_view whole = c.substr(sign, dot - sign);
    std::string text(c.substr(0, sign));
    for (size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            text += group;
        text += whole[i];
    }
    text += point;
    text += c.substr(dot + 1);
    return text;
}

} // namespace core
