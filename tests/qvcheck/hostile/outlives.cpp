// SPDX-License-Identifier: GPL-3.0-or-later
// Starts a process in every call that outlives the call: on POSIX one that
// leaves the caller's session, so that nothing that ends the caller's group
// ends it; on Windows rundll32 waiting for good in this library.
#include "../faults/fault.h"

#if defined(_WIN32)
#include <windows.h>

#include <string>
#else
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)
void startwaiter()
{
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&startwaiter), &self);
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(self, path, DWORD(std::size(path)));
    std::wstring command = L"rundll32.exe \"" + std::wstring(path, length) + L"\",hostilewait";
    STARTUPINFOW start{};
    start.cb = sizeof(start);
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                       &start, &process)) {
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
}
#else
void startwaiter()
{
    if (fork() == 0) {
        setsid();
        for (;;)
            pause();
    }
}
#endif

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        startwaiter();
        return forward(arguments...);
    }
};

} // namespace

#if defined(_WIN32)
// What rundll32 runs.
extern "C" __declspec(dllexport) void CALLBACK hostilewait(HWND, HINSTANCE, LPSTR, int)
{
    for (;;)
        Sleep(INFINITE);
}
#endif

QORVEX_FAULT_EXPORTS()
