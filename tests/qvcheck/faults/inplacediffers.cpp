// SPDX-License-Identifier: GPL-3.0-or-later
// The memory pair in place, output being input, works under another key
// than apart: each way inverts the other, but in place gives other bytes.
#include "fault.h"

#include <string>

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (fault::memory<which>) {
            const uint8_t *input = fault::nth<0>(arguments...);
            uint8_t *output = fault::nth<1>(arguments...);
            const char16_t *password = fault::nth<3>(arguments...);
            if (input && input == output && password) {
                const std::u16string other = std::u16string(password) + u"*";
                return forward(input, output, fault::nth<2>(arguments...), other.c_str(),
                               fault::nth<4>(arguments...));
            }
        }
        return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
