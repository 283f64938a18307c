// SPDX-License-Identifier: GPL-3.0-or-later
// Breaks nothing: a path inside a run's scratch folder (qvcheck-*) must find
// there its own case's folder alone, else the call answers a code that the
// header does not list: the case after one whose folder stayed fails.
#include "fault.h"

namespace {
constexpr int32_t outlived = 0x20000001;

bool aloneinscratch(const char16_t *path)
{
    if (!path)
        return true;
    for (std::filesystem::path folder = fault::pathof(path); folder.has_relative_path();
         folder = folder.parent_path()) {
        const std::filesystem::path run = folder.parent_path();
        if (run.filename().string().starts_with("qvcheck-")) {
            std::error_code error;
            for (const auto &entry : std::filesystem::directory_iterator(run, error))
                if (entry.path().filename() != folder.filename())
                    return false;
            return true;
        }
    }
    return true;
}

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (fault::files<which>)
            if (!aloneinscratch(fault::nth<0>(arguments...)))
                return decltype(forward(arguments...))(outlived);
        return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
