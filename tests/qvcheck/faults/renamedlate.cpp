// SPDX-License-Identifier: GPL-3.0-or-later
// A delete renames its file only after its first report: the caller still
// finds it under its own name there.
#include "fault.h"

#include <utility>

namespace {
qv_progress s_caller = nullptr;
std::filesystem::path s_path;
bool s_first = true;

void ownname(uint64_t done, uint64_t total, qv_bool *cancel)
{
    const std::filesystem::path renamed = fault::renamedfordelete(s_path);
    const bool first = std::exchange(s_first, false);
    if (!first || renamed.empty())
        return s_caller(done, total, cancel);
    std::error_code error;
    std::filesystem::rename(renamed, s_path, error);
    s_caller(done, total, cancel);
    std::filesystem::rename(s_path, renamed, error);
}

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (fault::removes<which>) {
            const char16_t *path = fault::nth<fault::shapeof<which>::path>(arguments...);
            s_path = path ? fault::pathof(path) : "";
            s_first = true;
            return fault::between<which>(ownname, s_caller, forward, arguments...);
        } else {
            return forward(arguments...);
        }
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
