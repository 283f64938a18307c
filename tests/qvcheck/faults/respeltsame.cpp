// SPDX-License-Identifier: GPL-3.0-or-later
// Source and destination are compared as texts: the same file under
// another spelling of its path is not refused, and the output replaces the
// source.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (fault::writesfile<which>) {
            const char16_t *source = fault::nth<0>(arguments...), *destination = fault::nth<1>(arguments...);
            std::error_code error;
            if (source && destination && std::u16string_view(source) != destination &&
                std::filesystem::equivalent(fault::pathof(source), fault::pathof(destination), error)) {
                // A copy of the source to read from, gone when the call is.
                const auto copy = fault::pathof(source).concat(".copy");
                fault::writeall(copy, fault::readall(fault::pathof(source)));
                const std::u16string from = copy.u16string();
                const auto rc = forward(from.c_str(), destination, fault::nth<2>(arguments...),
                                        fault::nth<3>(arguments...));
                std::filesystem::remove(copy, error);
                return rc;
            }
        }
        return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
