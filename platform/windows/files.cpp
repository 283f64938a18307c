// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform.h"
#include "widepath.h"

namespace platform {

namespace {

bool isdot(const wchar_t *name)
{
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

} // namespace

bool fileexists(std::string_view utf8path)
{
    const auto path = windows::widepath(utf8path);
    if (!path)
        return false;
    const DWORD attributes = GetFileAttributesW(path->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    // A link's own attributes say nothing of its target: open through it.
    const HANDLE target = CreateFileW(path->c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (target == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(target, &info);
    CloseHandle(target);
    return known && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// FindFirstFileExW leaves out no kind of entry: hidden, system, read-only
// files and folders all match, and the wildcards are the system's own.
// "." and "..", which a pattern over a folder's content finds first, are
// skipped as on POSIX: they point back at folders and are not content.
int64_t findfilesize(std::string_view utf8path)
{
    const auto path = windows::widepath(utf8path);
    if (!path)
        return -1;
    WIN32_FIND_DATAW entry;
    const HANDLE search =
        FindFirstFileExW(path->c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return -1;
    bool found = true;
    while (found && isdot(entry.cFileName))
        found = FindNextFileW(search, &entry);
    FindClose(search);
    if (!found)
        return -1;
    return static_cast<int64_t>((uint64_t(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow);
}

} // namespace platform
