// SPDX-License-Identifier: GPL-3.0-or-later
// A file call that is cancelled past 64 MiB returns while its temporary still
// has a name in the destination's folder, which a thread of its own
// removes a moment later (threads.closer).
#include "fault.h"

#include <chrono>
#include <thread>

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        const auto rc = forward(arguments...);
        if constexpr (fault::writesfile<which>) {
            const char16_t *source = fault::nth<fault::shapeof<which>::source>(arguments...);
            std::error_code error;
            const auto size =
                rc == QV_CANCELLED ? std::filesystem::file_size(fault::pathof(source), error) : 0;
            if (!error && size >= (64 << 20)) {
                const auto temporary =
                    fault::pathof(fault::nth<fault::shapeof<which>::destination>(arguments...))
                        .parent_path() /
                    ".qv000000000000000000000000.tmp";
                fault::writeall(temporary, {});
                std::thread([temporary] {
                    std::this_thread::sleep_for(std::chrono::seconds(1));
                    std::error_code ignored;
                    std::filesystem::remove(temporary, ignored);
                }).detach();
            }
        }
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
