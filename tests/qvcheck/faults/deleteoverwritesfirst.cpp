// SPDX-License-Identifier: GPL-3.0-or-later
// A delete overwrites the start of its file before it renames it: a file
// it may not remove has lost its first bytes all the same.
#include "fault.h"

#include <fstream>

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (fault::removes<which>) {
            const char16_t *path = fault::nth<fault::shapeof<which>::path>(arguments...);
            std::error_code error;
            if (path && std::filesystem::is_regular_file(fault::pathof(path), error)) {
                const auto size = std::filesystem::file_size(fault::pathof(path), error);
                std::fstream file(fault::pathof(path), std::ios::in | std::ios::out | std::ios::binary);
                const std::string zeros(std::min<uintmax_t>(error ? 0 : size, 4096), '\0');
                file.write(zeros.data(), std::streamsize(zeros.size()));
            }
        }
        return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
