#include "platform.h"

namespace platform {

// A drive's colon ends a folder part as well: "C:report.enc" is report.enc
// in drive C's current folder.
// Kept apart from the library's rule on purpose, so the real DLL can replace the library.
bool ispathseparator(char c)
{
    return c == '\\' || c == '/' || c == ':';
}

char preferredseparator()
{
    return '\\';
}

} // namespace platform
