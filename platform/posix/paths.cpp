// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform.h"

namespace platform {

// Backslash and colon are ordinary characters of a POSIX file name.
bool ispathseparator(char c)
{
    return c == '/';
}

char preferredseparator()
{
    return '/';
}

} // namespace platform
