// SPDX-License-Identifier: GPL-3.0-or-later
// A path's characters beyond the Basic Multilingual Plane become U+FFFD, as
// a conversion that takes each pair of surrogates for two broken halves.
#include "fault.h"

namespace {
std::u16string bmponly(const char16_t *path)
{
    std::u16string changed;
    for (const char16_t *p = path; *p; ++p) {
        const bool high = *p >= 0xD800 && *p < 0xDC00, low = p[1] >= 0xDC00 && p[1] < 0xE000;
        changed.push_back(high && low ? u'\uFFFD' : *p);
        p += high && low;
    }
    return changed;
}

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (fault::files<which>) {
            std::tuple<Arguments...> passed(arguments...);
            std::u16string first, second;
            const char16_t *&from = std::get<0>(passed);
            if (from)
                from = (first = bmponly(from)).c_str();
            if constexpr (fault::writesfile<which>) {
                const char16_t *&to = std::get<fault::shapeof<which>::destination>(passed);
                if (to)
                    to = (second = bmponly(to)).c_str();
            }
            return std::apply(forward, passed);
        } else {
            return forward(arguments...);
        }
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
