// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform.h"

#include <windows.h>

#include <string>
#include <vector>

namespace platform {
namespace {

std::wstring modulepath(HMODULE module)
{
    // GetModuleFileNameW cuts a long path short without saying so but by
    // filling the buffer: grown until the name fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        // A cut name returns the buffer's full size, so only a smaller length proves that it
        // fitted.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        // Doubling runs from 260 through 16640 to 33280, the first size past this limit: a name
        // that does not fit there gives an empty path.
        if (path.size() >= 32768)
            return {};
        path.resize(path.size() * 2);
    }
}

std::string fileversion(const std::wstring &path)
{
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
    // A file without a version resource ends here; loadedfileof still returns its path, with an
    // empty version.
    if (size == 0)
        return {};
    std::vector<char> block(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
        return {};
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    // fixed points into block, which must outlive its use.
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &length) ||
        length < sizeof(VS_FIXEDFILEINFO) || fixed->dwSignature != 0xFEEF04BDu)
        return {};
    // Two numbers lie in each half, the higher word first: 0x00010002 and 0x00030004 give 1.2.3.4.
    return std::to_string(HIWORD(fixed->dwFileVersionMS)) + '.' +
           std::to_string(LOWORD(fixed->dwFileVersionMS)) + '.' +
           std::to_string(HIWORD(fixed->dwFileVersionLS)) + '.' +
           std::to_string(LOWORD(fixed->dwFileVersionLS));
}

} // namespace

loadedfile loadedfileof(const void *address)
{
    HMODULE module = nullptr;
    // The address may lie anywhere in the module. No reference is taken, so there is none to
    // release.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return {};
    const std::wstring path = modulepath(module);
    if (path.empty())
        return {};
    return {utf16toutf8(std::u16string_view(reinterpret_cast<const char16_t *>(path.data()), path.size())),
            fileversion(path)};
}

} // namespace platform
