// SPDX-License-Identifier: GPL-3.0-or-later
// The two forms of the window's texts: UTF-16 for the library and the file
// checks that take it, UTF-8 (the console's 8-bit text) for everything else.
#pragma once

#include "platform.h"

#include <QString>
#include <string>
#include <string_view>

// Zero-terminated, never null; valid as long as text is.
inline std::u16string_view toutf16(const QString &text)
{
    return {reinterpret_cast<const char16_t *>(text.utf16()), static_cast<size_t>(text.size())};
}

// Through the platform's converter: QString::toUtf8 would turn a lone
// surrogate into "?" where the system gives U+FFFD.
inline std::string toutf8(const QString &text)
{
    return platform::utf16toutf8(toutf16(text));
}
