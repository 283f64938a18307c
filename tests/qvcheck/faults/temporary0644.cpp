// SPDX-License-Identifier: GPL-3.0-or-later
// A file output's temporary may be read by anybody (0644) while it is
// written; the output still gets its own mode when it takes its name.
#include "fault.h"

#include <sys/stat.h>

namespace {
qv_progress s_caller = nullptr;
std::filesystem::path s_folder;

void opened(uint64_t done, uint64_t total, qv_bool *cancel)
{
    if (const int fd = fault::unnamedin(s_folder); fd >= 0)
        fchmod(fd, 0644);
    s_caller(done, total, cancel);
}

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (fault::writesfile<which>) {
            const char16_t *destination = fault::nth<fault::shapeof<which>::destination>(arguments...);
            s_folder = destination ? fault::pathof(destination).parent_path() : "";
            return fault::between<which>(opened, s_caller, forward, arguments...);
        } else {
            return forward(arguments...);
        }
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
