// SPDX-License-Identifier: GPL-3.0-or-later
// A password cut to its first 64 code units, as into a fixed buffer.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        return fault::withpassword<which>([](std::u16string p) { return p.substr(0, 64); }, forward,
                                          arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
