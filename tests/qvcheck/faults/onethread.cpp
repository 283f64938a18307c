// SPDX-License-Identifier: GPL-3.0-or-later
// Breaks nothing: its default is one thread, not one a core; a count that
// the caller sets in QORVEX_THREADS still decides.
#include "fault.h"

#include <cstdlib>

namespace {
void setthreads(const char *count)
{
#if defined(_WIN32)
    _putenv_s("QORVEX_THREADS", count ? count : "");
#else
    if (count)
        setenv("QORVEX_THREADS", count, 1);
    else
        unsetenv("QORVEX_THREADS");
#endif
}

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        const char *set = std::getenv("QORVEX_THREADS");
        const bool ours = !set || !*set;
        if (ours)
            setthreads("1");
        const auto rc = forward(arguments...);
        // The caller's environment as it found it.
        if (ours)
            setthreads(nullptr);
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
