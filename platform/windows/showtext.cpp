// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform.h"
#include "widepath.h"

#include <windows.h>

#include <cstdio>

namespace platform {
namespace {

bool writeconsole(HANDLE console, const std::wstring &text)
{
    DWORD written = 0;
    return WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0;
}

} // namespace

void showtext(std::string_view utf8text, bool error, std::string_view utf8title)
{
    const std::wstring text = windows::widepath(utf8text).value_or(std::wstring());
    const HANDLE own = GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (own && own != INVALID_HANDLE_VALUE) {
        // A console takes UTF-16 whatever its code page; a file or a pipe
        // gets the UTF-8 bytes.
        if (GetConsoleMode(own, &mode) && writeconsole(own, text))
            return;
        std::FILE *stream = error ? stderr : stdout;
        std::fwrite(utf8text.data(), 1, utf8text.size(), stream);
        std::fflush(stream);
        return;
    }
    // Started from a command prompt: its console, which the prompt shares.
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        const HANDLE console =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
        const bool shown = console != INVALID_HANDLE_VALUE && writeconsole(console, text);
        if (console != INVALID_HANDLE_VALUE)
            CloseHandle(console);
        FreeConsole();
        if (shown)
            return;
    }
    const std::wstring title = windows::widepath(utf8title).value_or(std::wstring());
    MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

} // namespace platform
