// SPDX-License-Identifier: GPL-3.0-or-later
// A file output's temporary is written under a name in the destination's
// folder, ".qv<24 hex digits>.tmp", which goes once the call returns.
#include "fault.h"

#include <fcntl.h>
#include <unistd.h>

namespace {
// Kept in a global, as the callback has no argument to carry it. An empty name means that no link
// has been made in this call.
struct visible
{
    qv_progress callback = nullptr;
    std::filesystem::path folder, name;
};
visible s_visible;

void named(uint64_t done, uint64_t total, qv_bool *cancel)
{
    visible &v = s_visible;
    // A later report finds the name set and makes no second link.
    if (v.name.empty())
        if (const int fd = fault::unnamedin(v.folder); fd >= 0) {
            const auto name = v.folder / ".qv0123456789abcdef01234567.tmp";
            // A file without a name is reached through its descriptor's entry in /proc;
            // AT_SYMLINK_FOLLOW links the file itself rather than that entry.
            const std::string self = "/proc/self/fd/" + std::to_string(fd);
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                v.name = name;
        }
    v.callback(done, total, cancel);
}

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (fault::writesfile<which>) {
            const char16_t *destination = fault::nth<fault::shapeof<which>::destination>(arguments...);
            s_visible = {nullptr, destination ? fault::pathof(destination).parent_path() : "", ""};
            const auto rc = fault::between<which>(named, s_visible.callback, forward, arguments...);
            // Removes this one link; another name of the same file stays.
            if (!s_visible.name.empty())
                unlink(s_visible.name.c_str());
            return rc;
        } else {
            return forward(arguments...);
        }
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
