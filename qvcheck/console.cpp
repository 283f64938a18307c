// SPDX-License-Identifier: GPL-3.0-or-later
#include "console.h"

#include "text.h"

#include <algorithm>
#include <cstdarg>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace qvcheck {

#ifdef _WIN32
namespace {

// The console behind out, or null when out leads to a file or a pipe.
HANDLE consoleof(std::FILE *out)
{
    const HANDLE handle = GetStdHandle(out == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    // GetConsoleMode fails for a handle that is no console, which is how redirected output is told
    // apart.
    return (out == stdout || out == stderr) && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)
               ? handle
               : nullptr;
}

} // namespace
#endif

void write(std::FILE *out, std::string_view utf8)
{
#ifdef _WIN32
    if (const HANDLE console = consoleof(out)) {
        // WriteConsoleW bypasses the stdio buffer, so text still waiting there must go out first
        // to keep its place.
        std::fflush(out);
        const std::u16string wide = utf8toutf16(utf8);
        // In pieces, as older consoles take no more than about 64 KiB a call.
        constexpr size_t piece = 8192;
        for (size_t at = 0; at < wide.size(); at += piece) {
            // The last piece takes what remains: 20000 units go out as 8192, 8192 and 3616.
            const DWORD length = DWORD(std::min(piece, wide.size() - at));
            DWORD written = 0;
            WriteConsoleW(console, reinterpret_cast<const wchar_t *>(wide.data() + at), length, &written,
                          nullptr);
        }
        return;
    }
#endif
    std::fwrite(utf8.data(), 1, utf8.size(), out);
}

void print(std::FILE *out, const char *format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list again;
    // The measuring call uses up arguments, so the second pass needs its own copy.
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    if (length > 0) {
        // One byte more for the null that vsnprintf writes at the end; the resize below drops it
        // again.
        std::string text(size_t(length) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(size_t(length));
        write(out, text);
    }
    va_end(again);
}

size_t terminalcolumns()
{
#ifdef _WIN32
    CONSOLE_SCREEN_BUFFER_INFO screen;
    // Right is the last column itself, so the difference already leaves one out: 0 to 79 gives 79.
    if (const HANDLE console = consoleof(stdout); console && GetConsoleScreenBufferInfo(console, &screen))
        return size_t(std::max(screen.srWindow.Right - screen.srWindow.Left, 1));
#else
    winsize size{};
    // ws_col is a count, so 80 gives 79; at least 1 is kept, as 0 would mean no terminal.
    if (isatty(STDOUT_FILENO) == 1 && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size_t(std::max(size.ws_col - 1, 1));
#endif
    return 0;
}

size_t textcolumns()
{
    const size_t columns = terminalcolumns();
    return columns > 0 ? columns : 79;
}

} // namespace qvcheck
