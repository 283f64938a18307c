// SPDX-License-Identifier: GPL-3.0-or-later
// What qvcheck prints, as a terminal shows it. Its text is UTF-8: a Windows
// console gets it as UTF-16 through WriteConsoleW, which shows every
// character whatever the console's code page, and files and pipes get the
// UTF-8 bytes. The table fits the terminal's width.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

namespace qvcheck {

#ifdef __MINGW_PRINTF_FORMAT
#define QVCHECK_PRINTF __attribute__((format(__MINGW_PRINTF_FORMAT, 2, 3)))
#else
#define QVCHECK_PRINTF __attribute__((format(printf, 2, 3)))
#endif

// Text into out, stdout or stderr, in the order of what was printed before.
void write(std::FILE *out, std::string_view utf8);
// printf into out, through write.
void print(std::FILE *out, const char *format, ...) QVCHECK_PRINTF;

// The columns a line may fill on the terminal that standard output shows
// on: all but its last, as a Windows console moves to the next line once
// the last is written and the line's end then adds an empty one; 0 for a
// file or a pipe.
size_t terminalcolumns();
// The width of free text such as the usage: the terminal's, or for a file
// or a pipe that of an 80-column console, where it may be shown later.
size_t textcolumns();

} // namespace qvcheck
