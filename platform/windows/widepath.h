// SPDX-License-Identifier: GPL-3.0-or-later
// Paths as the wide-character Windows calls take them.
#pragma once

#include <windows.h>

#include <climits>
#include <optional>
#include <string>
#include <string_view>

namespace platform::windows {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 is the system's wide text");

// Zero-terminated; none when the path is empty or holds a zero, which
// would silently cut it short and name another entry.
inline std::optional<std::wstring> widepath(std::u16string_view path)
{
    if (path.empty() || path.find(u'\0') != std::u16string_view::npos)
        return std::nullopt;
    return std::wstring(reinterpret_cast<const wchar_t *>(path.data()), path.size());
}

// The console's 8-bit text is UTF-8; what is not valid UTF-8 becomes U+FFFD.
inline std::optional<std::wstring> widepath(std::string_view utf8path)
{
    if (utf8path.empty() || utf8path.size() > INT_MAX || utf8path.find('\0') != std::string_view::npos)
        return std::nullopt;
    const int length = static_cast<int>(utf8path.size());
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8path.data(), length, nullptr, 0);
    if (units <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8path.data(), length, wide.data(), units);
    return wide;
}

} // namespace platform::windows
