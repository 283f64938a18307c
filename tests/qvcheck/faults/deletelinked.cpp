// SPDX-License-Identifier: GPL-3.0-or-later
// A file with other names is overwritten for all of them and this name
// removed.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (fault::removes<which>) {
            const char16_t *path = fault::nth<0>(arguments...);
            std::error_code error;
            const auto file = path ? fault::pathof(path) : std::filesystem::path();
            if (path && fault::linkcount(file, error) > 1 && !error) {
                fault::writeall(file, fault::bytes(size_t(std::filesystem::file_size(file, error)), 0));
                std::filesystem::remove(file, error);
                return decltype(forward(arguments...))(QV_SUCCESS);
            }
        }
        return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
