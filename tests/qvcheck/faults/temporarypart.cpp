// SPDX-License-Identifier: GPL-3.0-or-later
// An output's temporary is named ".qv<24 hex digits>.part" while the
// caller's callback runs, so that a process killed there leaves that name;
// it is back under ".tmp" before the work goes on. Where the temporary has
// no name (Linux) there is nothing to rename.
#include "fault.h"

namespace {
qv_progress s_caller = nullptr;
std::filesystem::path s_folder;

void othername(uint64_t done, uint64_t total, qv_bool *cancel)
{
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> renamed;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(s_folder, error)) {
        const std::filesystem::path name = entry.path();
        if (name.extension() != ".tmp" || !name.filename().string().starts_with(".qv"))
            continue;
        const auto part = std::filesystem::path(name).replace_extension(".part");
        std::filesystem::rename(name, part, error);
        if (!error)
            renamed.emplace_back(name, part);
    }
    s_caller(done, total, cancel);
    for (const auto &[name, part] : renamed)
        std::filesystem::rename(part, name, error);
}

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (fault::writesfile<which>) {
            const char16_t *destination = fault::nth<fault::shapeof<which>::destination>(arguments...);
            s_folder = destination ? fault::pathof(destination).parent_path() : "";
            return fault::between<which>(othername, s_caller, forward, arguments...);
        } else {
            return forward(arguments...);
        }
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
