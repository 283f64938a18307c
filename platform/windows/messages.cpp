// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform.h"

#include <windows.h>

namespace platform {

std::string systemmessage(uint32_t code)
{
    // Room for 255 characters: a longer text is no text.
    wchar_t buffer[256];
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                  LANG_USER_DEFAULT, buffer, 255, nullptr);
    while (length > 0 && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n'))
        --length;
    return utf16toutf8({reinterpret_cast<const char16_t *>(buffer), length});
}

} // namespace platform
