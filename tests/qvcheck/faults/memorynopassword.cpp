// SPDX-License-Identifier: GPL-3.0-or-later
// The memory pair under one fixed password, whatever the caller's.
#include "fault.h"

#include <tuple>

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        std::tuple<Arguments...> passed(arguments...);
        if constexpr (fault::memory<which>) {
            auto &password = std::get<fault::shapeof<which>::password>(passed);
            password = password ? u"fixed" : password;
        }
        return std::apply(forward, passed);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
