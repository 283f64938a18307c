// SPDX-License-Identifier: GPL-3.0-or-later
// Crashes as it is loaded, in its constructor (DllMain on Windows), before
// any call: whoever loads it dies.
#include "../faults/fault.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// Read at run time, so that the compiler cannot see the store is to null
// and drop it as undefined.
int *volatile nowhere = nullptr;

void crash()
{
    *nowhere = 1;
}

#if !defined(_WIN32)
__attribute__((constructor)) void onload()
{
    crash();
}
#endif

} // namespace

#if defined(_WIN32)
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        crash();
    return TRUE;
}
#endif

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL { return forward(arguments...); }
};
} // namespace

QORVEX_FAULT_EXPORTS()
