// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform.h"

namespace platform {

// The console's own rule, not the stand-in library's, which the real DLL
// replaces. A drive's colon ends a folder part as well: "C:report.enc" is
// report.enc in drive C's current folder.
bool ispathseparator(char c)
{
    return c == '\\' || c == '/' || c == ':';
}

char preferredseparator()
{
    return '\\';
}

} // namespace platform
