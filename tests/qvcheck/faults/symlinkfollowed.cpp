// SPDX-License-Identifier: GPL-3.0-or-later
// A file output's destination that is a symbolic link is written through:
// the file it points to is replaced, and the link stays
// (encodefile.symlink).
#include "fault.h"

#include <string>
#include <tuple>

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        std::tuple<Arguments...> passed(arguments...);
        std::u16string target;
        if constexpr (fault::writesfile<which>) {
            const char16_t *destination = std::get<1>(passed);
            std::error_code error;
            if (destination && std::filesystem::is_symlink(fault::pathof(destination), error)) {
                const std::string narrow =
                    std::filesystem::canonical(fault::pathof(destination), error).string();
                if (!error) {
                    target.assign(narrow.begin(), narrow.end());
                    std::get<1>(passed) = target.c_str();
                }
            }
        }
        return std::apply(forward, passed);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
