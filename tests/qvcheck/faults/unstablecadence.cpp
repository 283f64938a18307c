// SPDX-License-Identifier: GPL-3.0-or-later
// Breaks progress.cadence in one run of a case, not the next: the first
// delete of a large file in a case's folder reports only at its ends, and a
// mark beside the folder, which a run again in a fresh folder finds, makes
// the next delete there report as the stand-in does. qvcheck must call the
// case unstable, neither a pass nor a failure.
#include "fault.h"

#include <system_error>

namespace {
qv_progress s_caller = nullptr;

void endsonly(uint64_t done, uint64_t total, qv_bool *cancel)
{
    *cancel = 0;
    if (done == 0 || done == total)
        s_caller(done, total, cancel);
}

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (fault::removes<which>) {
            const auto path = fault::pathof(fault::nth<fault::shapeof<which>::path>(arguments...));
            const bool callback = fault::nth<fault::shapeof<which>::callback>(arguments...) != nullptr;
            std::error_code error;
            const auto folder = path.parent_path();
            const auto mark = folder.parent_path() / (folder.filename().string() + ".ran");
            if (callback && std::filesystem::file_size(path, error) >= (16u << 20) &&
                !std::filesystem::exists(mark, error)) {
                fault::writeall(mark, {});
                return fault::between<which>(endsonly, s_caller, forward, arguments...);
            }
        }
        return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
