// SPDX-License-Identifier: GPL-3.0-or-later
// Paths as the POSIX calls take them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::posix {

// The path as a zero-terminated string; none when it is empty or holds a
// zero byte, which would silently cut it short and name another entry.
inline std::optional<std::string> cpath(std::string_view path)
{
    if (path.empty() || path.find('\0') != std::string_view::npos)
        return std::nullopt;
    return std::string(path);
}

} // namespace platform::posix
