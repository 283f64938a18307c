// SPDX-License-Identifier: GPL-3.0-or-later
// encodeMemory_qv mixes a count of its calls into the key: one password
// and one input give another output each time.
#include "fault.h"

#include <string>

namespace {
unsigned s_calls = 0;

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (which == qv::entrypoint::encodeMemory_qv) {
            const char16_t *password = fault::nth<3>(arguments...);
            if (password) {
                const std::u16string salted = password + std::u16string(1, char16_t(u'a' + s_calls++ % 26));
                return forward(fault::nth<0>(arguments...), fault::nth<1>(arguments...),
                               fault::nth<2>(arguments...), salted.c_str(), fault::nth<4>(arguments...));
            }
        }
        return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
