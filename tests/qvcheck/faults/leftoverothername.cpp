// SPDX-License-Identifier: GPL-3.0-or-later
// A delete keeps its file under ".qvgone<24 hex digits>" while it reports
// between its ends, so that a process killed there leaves that name; the
// file is back under ".qvdelete..." before the work goes on.
#include "fault.h"

namespace {
qv_progress s_caller = nullptr;
std::filesystem::path s_path;

void othername(uint64_t done, uint64_t total, qv_bool *cancel)
{
    const std::filesystem::path renamed = fault::renamedfordelete(s_path);
    if (done == 0 || done == total || renamed.empty())
        return s_caller(done, total, cancel);
    const auto other = renamed.parent_path() / (".qvgone" + renamed.filename().string().substr(9));
    std::error_code error;
    std::filesystem::rename(renamed, other, error);
    s_caller(done, total, cancel);
    std::filesystem::rename(other, renamed, error);
}

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (fault::removes<which>) {
            const char16_t *path = fault::nth<fault::shapeof<which>::path>(arguments...);
            s_path = path ? fault::pathof(path) : "";
            return fault::between<which>(othername, s_caller, forward, arguments...);
        } else {
            return forward(arguments...);
        }
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
