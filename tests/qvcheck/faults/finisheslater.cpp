// SPDX-License-Identifier: GPL-3.0-or-later
// decodefile_qv returns before its work is done: its output takes its name
// only when the next call of the library begins.
#include "fault.h"

namespace {
std::filesystem::path s_pending, s_name;

void finishpending()
{
    std::error_code error;
    if (!s_pending.empty())
        std::filesystem::rename(s_pending, s_name, error);
    s_pending.clear();
}

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        finishpending();
        const auto rc = forward(arguments...);
        if constexpr (which == qv::entrypoint::decodefile_qv)
            if (rc == QV_SUCCESS) {
                s_name = fault::pathof(fault::nth<1>(arguments...));
                s_pending = std::filesystem::path(s_name).concat(".later");
                std::error_code error;
                std::filesystem::rename(s_name, s_pending, error);
            }
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
