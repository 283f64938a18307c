// SPDX-License-Identifier: GPL-3.0-or-later
// A decoded file of one byte past the 1 MiB chunk loses that byte.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        const auto rc = forward(arguments...);
        if constexpr (which == qv::entrypoint::decodefile_qv)
            if (rc == QV_SUCCESS) {
                const auto destination = fault::pathof(fault::nth<1>(arguments...));
                std::error_code error;
                if (std::filesystem::file_size(destination, error) == (1u << 20) + 1)
                    std::filesystem::resize_file(destination, 1u << 20, error);
            }
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
