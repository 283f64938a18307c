// SPDX-License-Identifier: GPL-3.0-or-later
// A library that does its hostile thing as it is loaded, in its
// constructor (DllMain on Windows); its calls are the stand-in's. Included
// once, by the unit that defines hostile::onload.
#pragma once

#include "../faults/fault.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace hostile {
void onload();
} // namespace hostile

namespace {

#if !defined(_WIN32)
__attribute__((constructor)) void atload()
{
    hostile::onload();
}
#endif

struct thisbuild
{
    QORVEX_FAULT_CALL { return forward(arguments...); }
};

} // namespace

#if defined(_WIN32)
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        hostile::onload();
    return TRUE;
}
#endif

QORVEX_FAULT_EXPORTS()
