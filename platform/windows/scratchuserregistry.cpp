// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform.h"

#include <windows.h>

#include <cstdint>

namespace platform {

// HKEY_CURRENT_USER stands for a volatile key of this process's own, one
// level below it: the system keeps it in memory only, so that even a
// process that dies before removing it leaves nothing past the session.
scratchuserregistry::scratchuserregistry()
    : name(L"testbench-scratch-" + std::to_wstring(GetCurrentProcessId()) + L'-' +
           std::to_wstring(reinterpret_cast<uintptr_t>(this)))
{
    HKEY made = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &made, nullptr) != ERROR_SUCCESS)
        return;
    if (RegOverridePredefKey(HKEY_CURRENT_USER, made) != ERROR_SUCCESS) {
        RegCloseKey(made);
        RegDeleteKeyW(HKEY_CURRENT_USER, name.c_str());
        return;
    }
    key = made;
}

scratchuserregistry::~scratchuserregistry()
{
    if (!key)
        return;
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegCloseKey(static_cast<HKEY>(key));
    RegDeleteTreeW(HKEY_CURRENT_USER, name.c_str());
}

} // namespace platform
