// SPDX-License-Identifier: GPL-3.0-or-later
// On Windows a file call reads a copy of its source, and holds the source
// itself open shared for writing: a lock against others' locks, but none
// against a writer.
#include "fault.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
#if defined(_WIN32)
        if constexpr (fault::writesfile<which>) {
            const char16_t *source = fault::nth<fault::shapeof<which>::source>(arguments...);
            const char16_t *destination = fault::nth<fault::shapeof<which>::destination>(arguments...);
            if (source && destination) {
                const auto path = fault::pathof(source);
                const HANDLE held = CreateFileW(path.c_str(), GENERIC_READ,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
                if (held != INVALID_HANDLE_VALUE) {
                    const auto copy = std::filesystem::path(fault::pathof(destination)).concat(".source");
                    fault::writeall(copy, fault::readall(path));
                    std::tuple<Arguments...> passed(arguments...);
                    const std::u16string from = copy.u16string();
                    std::get<fault::shapeof<which>::source>(passed) = from.c_str();
                    const auto rc = std::apply(forward, passed);
                    std::error_code error;
                    std::filesystem::remove(copy, error);
                    CloseHandle(held);
                    return rc;
                }
            }
        }
#endif
        return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
