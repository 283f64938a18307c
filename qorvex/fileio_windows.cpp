// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows side of fileio.h. Locks are share modes: a file the library
// works on is open with no read or write sharing, so any other open of it
// fails with ERROR_SHARING_VIOLATION while the handle lives.
#include "nativefile.h"
#include "qorvex.h"

#include <winioctl.h>

#include <algorithm>
#include <string>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the library's UTF-16 is the system's wide text");

namespace qv {

void closehandle(nativehandle handle)
{
    CloseHandle(handle);
}

bool representable(const char16_t *)
{
    return true;
}

namespace {

// missing is the code for a name that leads nowhere.
int codefor(DWORD error, int missing)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return missing;
    case ERROR_FILENAME_EXCED_RANGE:
        return QV_FILENAME_EXCED_RANGE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return QV_DISK_FULL;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_TOO_MANY_OPEN_FILES:
        return QV_NOT_ENOUGH_MEMORY;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return QV_SHARING_VIOLATION;
    default:
        return QV_ACCESS_DENIED;
    }
}

int lasterror(int missing)
{
    return codefor(GetLastError(), missing);
}

std::wstring widepath(const char16_t *path)
{
    return reinterpret_cast<const wchar_t *>(path);
}

// Kept apart from the console's rule on purpose, so the real DLL can replace this library.
bool isseparator(wchar_t c)
{
    return c == L'\\' || c == L'/' || c == L':';
}

// The path up to and including its last separator: "" for a bare name,
// "C:" for a name on a drive's current folder.
std::wstring folderof(const std::wstring &path)
{
    size_t end = path.size();
    while (end > 0 && !isseparator(path[end - 1]))
        --end;
    return path.substr(0, end);
}

bool stampof(HANDLE handle, filestamp &stamp)
{
    FILE_BASIC_INFO times;
    FILE_STANDARD_INFO standard;
    if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &times, sizeof times) ||
        !GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard))
        return false;
    stamp = {static_cast<uint64_t>(standard.EndOfFile.QuadPart), times.LastWriteTime.QuadPart,
             times.ChangeTime.QuadPart};
    return true;
}

// Size and identity of an open file; false for anything but a disk file.
bool describe(nativefile &file)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(file.handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    file.size = (uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    file.device = info.dwVolumeSerialNumber;
    file.index = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return stampof(file.handle, file.opened);
}

// Gives the open file another name in its folder through its own handle,
// which holds no sharing, so nobody can open it in between.
bool renamehandle(HANDLE handle, const std::wstring &name)
{
    const size_t bytes = offsetof(FILE_RENAME_INFO, FileName) + (name.size() + 1) * sizeof(wchar_t);
    std::string buffer(bytes, '\0');
    auto *info = reinterpret_cast<FILE_RENAME_INFO *>(buffer.data());
    info->ReplaceIfExists = FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::copy(name.begin(), name.end(), info->FileName);
    return SetFileInformationByHandle(handle, FileRenameInfo, info, static_cast<DWORD>(bytes));
}

} // namespace

namespace {

// ReadFile and WriteFile alike: the whole count at offset in calls of at most
// piece bytes, a zero count (an end or no room) taken as shortcode. Each call
// carries its own offset on the one synchronous handle, so threads may
// share it.
template <typename Byte, typename Call>
int whole(Byte *at, uint64_t offset, size_t length, size_t piece, int shortcode, Call call)
{
    while (length > 0) {
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(offset);
        where.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD done = 0;
        if (!call(at, static_cast<DWORD>(std::min(length, piece)), &done, &where))
            return GetLastError() == ERROR_HANDLE_EOF ? shortcode : lasterror(QV_ACCESS_DENIED);
        if (done == 0)
            return shortcode;
        at += done;
        offset += done;
        length -= done;
    }
    return QV_SUCCESS;
}

} // namespace

int lockedfile::readat(uint64_t offset, void *buffer, size_t length) const
{
    const HANDLE handle = native->handle;
    return whole(static_cast<uint8_t *>(buffer), offset, length, size_t(1) << 30, QV_ACCESS_DENIED,
                 [handle](uint8_t *at, DWORD n, DWORD *done, OVERLAPPED *where) {
                     return ReadFile(handle, at, n, done, where);
                 });
}

int lockedfile::writeat(uint64_t offset, const void *buffer, size_t length) const
{
    const HANDLE handle = native->handle;
    return whole(static_cast<const uint8_t *>(buffer), offset, length, 256 << 10, QV_DISK_FULL,
                 [handle](const uint8_t *at, DWORD n, DWORD *done, OVERLAPPED *where) {
                     return WriteFile(handle, at, n, done, where);
                 });
}

void lockedfile::startflush(uint64_t, uint64_t) const
{
    // Windows has no call that only starts the writes of a range; the
    // cache manager writes behind on its own.
}

int lockedfile::flush() const
{
    return FlushFileBuffers(native->handle) ? QV_SUCCESS : lasterror(QV_ACCESS_DENIED);
}

int lockedfile::flushrange(uint64_t, uint64_t) const
{
    // The file's only dirty pages are the range's: a flush of all is one of it.
    return flush();
}

std::vector<byterange> lockedfile::dataranges() const
{
    const uint64_t size = native->size;
    const std::vector<byterange> whole = size ? std::vector<byterange>{{0, size}} : std::vector<byterange>{};
    std::vector<byterange> ranges;
    FILE_ALLOCATED_RANGE_BUFFER query{};
    query.Length.QuadPart = static_cast<LONGLONG>(size);
    FILE_ALLOCATED_RANGE_BUFFER found[256];
    while (query.Length.QuadPart > 0) {
        DWORD bytes = 0;
        const bool all = DeviceIoControl(native->handle, FSCTL_QUERY_ALLOCATED_RANGES, &query, sizeof query,
                                         found, sizeof found, &bytes, nullptr);
        const size_t count = bytes / sizeof found[0];
        // Anything but a full answer, or a part of one, is no answer.
        if (!all && (GetLastError() != ERROR_MORE_DATA || count == 0))
            return whole;
        for (size_t i = 0; i < count; ++i) {
            const uint64_t start = static_cast<uint64_t>(found[i].FileOffset.QuadPart);
            const uint64_t end = std::min(size, start + static_cast<uint64_t>(found[i].Length.QuadPart));
            if (start < end)
                ranges.push_back({start, end - start});
        }
        if (all)
            break;
        const auto &last = found[count - 1];
        query.FileOffset.QuadPart = last.FileOffset.QuadPart + last.Length.QuadPart;
        query.Length.QuadPart = static_cast<LONGLONG>(size) - query.FileOffset.QuadPart;
    }
    return ranges;
}

int lockedfile::unchanged() const
{
    filestamp now;
    if (!stampof(native->handle, now))
        return lasterror(QV_ACCESS_DENIED);
    return now == native->opened ? QV_SUCCESS : QV_FILE_INVALID;
}

int openlocked(const char16_t *path, lockedfile &file)
{
    auto native = std::make_unique<nativefile>();
    native->path = widepath(path);
    native->handle = CreateFileW(native->path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (native->handle == INVALID_HANDLE_VALUE)
        return lasterror(QV_FILE_NOT_FOUND);
    if (!describe(*native))
        return QV_ACCESS_DENIED;
    file.native = std::move(native);
    return QV_SUCCESS;
}

namespace {

bool deleteonclose(HANDLE handle, bool on)
{
    FILE_DISPOSITION_INFO disposition{on};
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
}

} // namespace

removal::~removal()
{
    // Back under its own name, never over a file that took it meanwhile.
    if (s->claimed && !s->removed && deleteonclose(s->file.native->handle, false))
        (void)renamehandle(s->file.native->handle, s->name);
}

int removal::claim(const char16_t *path)
{
    auto native = std::make_unique<nativefile>();
    // DELETE first: without the right to remove it, nothing is touched.
    // The handle follows a link to its target, and renames and removes the
    // file itself.
    native->handle = CreateFileW(widepath(path).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (native->handle == INVALID_HANDLE_VALUE)
        return lasterror(QV_FILE_NOT_FOUND);
    if (!describe(*native))
        return QV_ACCESS_DENIED;
    // Overwriting one name would destroy the content under all the others.
    FILE_STANDARD_INFO standard;
    if (!GetFileInformationByHandleEx(native->handle, FileStandardInfo, &standard, sizeof standard))
        return lasterror(QV_ACCESS_DENIED);
    if (standard.NumberOfLinks > 1)
        return QV_TOO_MANY_LINKS;
    // The file's own full name, that of a link's target.
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(native->handle, name.data(), DWORD(name.size()), 0);
        if (length == 0)
            return lasterror(QV_ACCESS_DENIED);
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        name.resize(length);
    }
    s->name = name;
    if (!renamehandle(native->handle, folderof(name) + deletename()))
        return lasterror(QV_FILE_NOT_FOUND);
    s->claimed = true;
    s->file.native = std::move(native);
    // Marked for removal now, which the system refuses for a file that may
    // not be removed (a read-only one, say) before a byte has changed. A
    // cancel takes the mark back.
    if (!deleteonclose(s->file.native->handle, true))
        return lasterror(QV_ACCESS_DENIED);
    return QV_SUCCESS;
}

int removal::onlyname() const
{
    FILE_STANDARD_INFO standard;
    if (!GetFileInformationByHandleEx(s->file.native->handle, FileStandardInfo, &standard, sizeof standard))
        return lasterror(QV_ACCESS_DENIED);
    return standard.NumberOfLinks > 1 ? QV_TOO_MANY_LINKS : QV_SUCCESS;
}

int removal::cut(uint64_t length)
{
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
    return SetFileInformationByHandle(s->file.native->handle, FileEndOfFileInfo, &end, sizeof end)
               ? QV_SUCCESS
               : lasterror(QV_ACCESS_DENIED);
}

int removal::remove()
{
    s->removed = true;
    // The entry goes with the last handle.
    s->file.native->close();
    return QV_SUCCESS;
}

replacement::~replacement()
{
    if (s->created && !s->committed) {
        const std::wstring path = s->temporary.native->path;
        s->temporary.native->close();
        DeleteFileW(path.c_str());
    }
}

int replacement::prepare(const char16_t *destination, const lockedfile &source)
{
    s->destination = widepath(destination);
    const std::wstring folder = folderof(s->destination);
    const wchar_t *name = s->destination.c_str();
    // Attributes only: such an open passes any sharing, the source's
    // included, and follows a link to its target.
    nativefile probe;
    probe.handle =
        CreateFileW(name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe.handle != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info;
        if (!GetFileInformationByHandle(probe.handle, &info))
            return lasterror(QV_ACCESS_DENIED);
        if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            return QV_ACCESS_DENIED;
        const uint64_t index = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        if (info.dwVolumeSerialNumber == source.native->device && index == source.native->index)
            return QV_INVALID_PARAMETER;
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) || GetFileType(probe.handle) != FILE_TYPE_DISK)
            return QV_ACCESS_DENIED;
        s->existing.handle = CreateFileW(name, GENERIC_READ, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
        if (s->existing.handle != INVALID_HANDLE_VALUE)
            return QV_SUCCESS;
        // One we may not read, we may not hold either; the move still
        // replaces it as the folder allows.
        const DWORD error = GetLastError();
        return error == ERROR_ACCESS_DENIED ? QV_SUCCESS : codefor(error, QV_PATH_NOT_FOUND);
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND)
        return codefor(error, QV_PATH_NOT_FOUND);
    const DWORD attributes = GetFileAttributesW(folder.empty() ? L"." : folder.c_str());
    if (folder.size() == s->destination.size() || attributes == INVALID_FILE_ATTRIBUTES ||
        !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return QV_PATH_NOT_FOUND;
    return QV_SUCCESS;
}

int replacement::create()
{
    auto native = std::make_unique<nativefile>();
    const std::wstring folder = folderof(s->destination);
    do {
        native->path = folder + randomname();
        // Shared for deleting only, so that commit can move it while it is held.
        native->handle = CreateFileW(native->path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE,
                                     nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    } while (native->handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS);
    if (native->handle == INVALID_HANDLE_VALUE)
        return lasterror(QV_PATH_NOT_FOUND);
    if (!describe(*native))
        return QV_ACCESS_DENIED;
    s->temporary.native = std::move(native);
    s->created = true;
    return QV_SUCCESS;
}

int replacement::commit()
{
    if (const int rc = s->temporary.flush())
        return rc;
    // A file that is open cannot be replaced, even by its holder.
    s->existing.close();
    if (!MoveFileExW(s->temporary.native->path.c_str(), s->destination.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return lasterror(QV_PATH_NOT_FOUND);
    s->committed = true;
    return QV_SUCCESS;
}

} // namespace qv
