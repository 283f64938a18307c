// SPDX-License-Identifier: GPL-3.0-or-later
// A file that another process holds does not stop encodefile_qv or
// decodefile_qv: the call reads a copy of the source and renames its
// output over the destination.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        const auto rc = forward(arguments...);
        if constexpr (fault::writesfile<which>)
            if (rc == QV_SHARING_VIOLATION) {
                const auto source = fault::pathof(fault::nth<0>(arguments...));
                const auto destination = fault::pathof(fault::nth<1>(arguments...));
                const auto copy = std::filesystem::path(source).concat(".copy");
                const auto output = std::filesystem::path(destination).concat(".new");
                fault::writeall(copy, fault::readall(source));
                const std::u16string from = copy.u16string(), into = output.u16string();
                auto again = forward(from.c_str(), into.c_str(), fault::nth<2>(arguments...), nullptr);
                std::error_code error;
                std::filesystem::remove(copy, error);
                if (again == QV_SUCCESS)
                    std::filesystem::rename(output, destination, error);
                return again;
            }
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
