// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform.h"

#include <cstdio>

namespace platform {

void showtext(std::string_view utf8text, bool error, std::string_view)
{
    std::FILE *stream = error ? stderr : stdout;
    // Written by length, as a string_view need not end in a zero; the title is left out.
    std::fwrite(utf8text.data(), 1, utf8text.size(), stream);
    std::fflush(stream);
}

} // namespace platform
