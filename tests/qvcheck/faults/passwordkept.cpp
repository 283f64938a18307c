// SPDX-License-Identifier: GPL-3.0-or-later
// Each call keeps a copy of its password's UTF-8 form (of its ASCII; other
// characters as '?') in a static buffer, never wiped.
#include "fault.h"

namespace {
std::string s_lastpassword;

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (fault::haspassword<which>) {
            const char16_t *password = fault::nth<fault::shapeof<which>::password>(arguments...);
            s_lastpassword.clear();
            for (const char16_t *unit = password; unit && *unit; ++unit)
                s_lastpassword.push_back(*unit < 0x80 ? char(*unit) : '?');
        }
        return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
