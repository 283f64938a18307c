// SPDX-License-Identifier: GPL-3.0-or-later
// Never finishes loading: its constructor (DllMain on Windows) waits for
// good.
#include "../faults/fault.h"

#include <chrono>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

void forever()
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

#if !defined(_WIN32)
__attribute__((constructor)) void onload()
{
    forever();
}
#endif

} // namespace

#if defined(_WIN32)
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        forever();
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
