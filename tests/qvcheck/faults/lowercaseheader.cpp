// SPDX-License-Identifier: GPL-3.0-or-later
// An encoded file begins "veltrane4K", its first letter in lower case,
// which the build's own decodefile_qv reads back: the header is not the
// one every encoded file has.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (which == qv::entrypoint::decodefile_qv) {
            const char16_t *source = fault::nth<0>(arguments...);
            std::error_code error;
            if (source && std::filesystem::is_regular_file(fault::pathof(source), error)) {
                fault::bytes encoded = fault::readall(fault::pathof(source));
                if (!encoded.empty() && encoded[0] == 'v') {
                    // A copy with the header as it is, gone when the call is.
                    encoded[0] = 'V';
                    const auto copy = fault::pathof(source).concat(".copy");
                    fault::writeall(copy, encoded);
                    const std::u16string from = copy.u16string();
                    const auto rc = forward(from.c_str(), fault::nth<1>(arguments...),
                                            fault::nth<2>(arguments...), fault::nth<3>(arguments...));
                    std::filesystem::remove(copy, error);
                    return rc;
                }
            }
        }
        const auto rc = forward(arguments...);
        if constexpr (which == qv::entrypoint::encodefile_qv)
            if (rc == QV_SUCCESS) {
                const auto destination = fault::pathof(fault::nth<1>(arguments...));
                fault::bytes encoded = fault::readall(destination);
                encoded.at(0) = 'v';
                fault::writeall(destination, encoded);
            }
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
