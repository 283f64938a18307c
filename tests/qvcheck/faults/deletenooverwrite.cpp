// SPDX-License-Identifier: GPL-3.0-or-later
// A file of one name is removed as it is: its content stays on the device.
// The delete ignores cancels and locks as well.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (fault::removes<which>) {
            const char16_t *path = fault::nth<0>(arguments...);
            const qv_progress callback = fault::nth<1>(arguments...);
            std::error_code error;
            const auto file = path ? fault::pathof(path) : std::filesystem::path();
            if (path && fault::linkcount(file, error) == 1 && !error) {
                const uint64_t size = std::filesystem::file_size(file, error);
                qv_bool cancel = 0;
                if (callback)
                    callback(0, size, &cancel);
                if (callback)
                    callback(size, size, &cancel);
                std::filesystem::remove(file, error);
                return decltype(forward(arguments...))(QV_SUCCESS);
            }
        }
        return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
