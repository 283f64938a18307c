// SPDX-License-Identifier: GPL-3.0-or-later
// A password's ASCII letters lower-cased: case no longer counts.
#include "fault.h"

namespace {
std::u16string lowered(std::u16string password)
{
    for (char16_t &c : password)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return password;
}

struct thisbuild
{
    QORVEX_FAULT_CALL { return fault::withpassword<which>(lowered, forward, arguments...); }
};
} // namespace

QORVEX_FAULT_EXPORTS()
