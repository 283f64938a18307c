// SPDX-License-Identifier: GPL-3.0-or-later
// encodefile_qv leaves out the last byte of a source whose size is not a
// whole number of 16-byte blocks: the encoded file is not the source's.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        const auto rc = forward(arguments...);
        if constexpr (which == qv::entrypoint::encodefile_qv)
            if (rc == QV_SUCCESS) {
                const auto source = fault::pathof(fault::nth<0>(arguments...));
                const char16_t *destination = fault::nth<1>(arguments...),
                               *password = fault::nth<2>(arguments...);
                fault::bytes plain = fault::readall(source);
                if (plain.size() % 16 != 0) {
                    // Encoded again, short of that byte, from a copy that goes with the call.
                    plain.pop_back();
                    const auto copy = std::filesystem::path(source).concat(".short");
                    fault::writeall(copy, plain);
                    const std::u16string from = copy.u16string();
                    const auto again =
                        fault::real().encodefile_qv(from.c_str(), destination, password, nullptr);
                    std::error_code error;
                    std::filesystem::remove(copy, error);
                    return again;
                }
            }
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
