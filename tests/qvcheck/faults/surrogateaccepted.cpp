// SPDX-License-Identifier: GPL-3.0-or-later
// A path's unpaired surrogate becomes U+FFFD instead of giving
// QV_INVALID_PARAMETER.
#include "fault.h"

#include <string>
#include <tuple>

namespace {
// The path must not be null; the call below tests for that first.
std::u16string mended(const char16_t *path)
{
    std::u16string out(path);
    for (size_t i = 0; i < out.size(); ++i) {
        const bool high = out[i] >= 0xD800 && out[i] < 0xDC00, low = out[i] >= 0xDC00 && out[i] < 0xE000;
        // A high half counts as paired when a low one follows: D83D DE00 stays, D83D 0041 becomes
        // FFFD 0041.
        const bool paired = high && i + 1 < out.size() && out[i + 1] >= 0xDC00 && out[i + 1] < 0xE000;
        // Steps over the low half, which would otherwise look unpaired at the next turn.
        if (paired)
            ++i;
        else if (high || low)
            out[i] = u'\xFFFD';
    }
    return out;
}

struct thisbuild
{
    // The strings are declared outside the branch so that the pointers put into passed stay valid
    // until forward returns.
    QORVEX_FAULT_CALL
    {
        std::tuple<Arguments...> passed(arguments...);
        std::u16string source, destination;
        if constexpr (fault::files<which>) {
            if (std::get<0>(passed))
                std::get<0>(passed) = (source = mended(std::get<0>(passed))).c_str();
            if constexpr (fault::writesfile<which>)
                if (std::get<1>(passed))
                    std::get<1>(passed) = (destination = mended(std::get<1>(passed))).c_str();
        }
        return std::apply(forward, passed);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
