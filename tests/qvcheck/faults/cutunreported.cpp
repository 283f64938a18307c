// SPDX-License-Identifier: GPL-3.0-or-later
// A delete gives no report between the steps of its cut, as one that cuts
// the file in one step: the caller sees it whole, then gone.
#include "fault.h"

namespace {
qv_progress s_caller = nullptr;
std::filesystem::path s_path;
uintmax_t s_size = 0;

void uncut(uint64_t done, uint64_t total, qv_bool *cancel)
{
    std::error_code error;
    const std::filesystem::path renamed = fault::renamedfordelete(s_path);
    const uintmax_t size = renamed.empty() ? 0 : std::filesystem::file_size(renamed, error);
    *cancel = 0;
    if (done > 0 && done < total && !renamed.empty() && !error && size < s_size)
        return;
    s_caller(done, total, cancel);
}

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (fault::removes<which>) {
            const char16_t *path = fault::nth<fault::shapeof<which>::path>(arguments...);
            std::error_code error;
            s_path = path ? fault::pathof(path) : "";
            s_size = path ? std::filesystem::file_size(s_path, error) : 0;
            return fault::between<which>(uncut, s_caller, forward, arguments...);
        } else {
            return forward(arguments...);
        }
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
