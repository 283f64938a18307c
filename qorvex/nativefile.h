// SPDX-License-Identifier: GPL-3.0-or-later
// What both file layers keep of an open file, and the states of a removal
// and of a replacement: fileio.cpp, fileio_posix.cpp and fileio_windows.cpp
// include it, nothing else.
#pragma once

#include "fileio.h"

#include <cstdint>
#include <string>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace qv {

#if defined(_WIN32)
using nativestring = std::wstring;
using nativehandle = HANDLE;
inline const nativehandle nohandle = INVALID_HANDLE_VALUE;
#else
using nativestring = std::string;
using nativehandle = int;
inline constexpr nativehandle nohandle = -1;
#endif

// The system's close; fileio_<system>.cpp.
void closehandle(nativehandle handle);

// What changes when anybody writes to a file: its size and its times.
struct filestamp
{
    uint64_t size = 0;
    int64_t modified = 0;
    int64_t changed = 0;
    bool operator==(const filestamp &) const = default;
};

struct nativefile
{
    nativehandle handle = nohandle;
    uint64_t size = 0;
    // Which file it is: device or volume, and inode or file index.
    uint64_t device = 0;
    uint64_t index = 0;
    filestamp opened;
    nativestring path;

    nativefile() = default;
    nativefile(const nativefile &) = delete;
    nativefile &operator=(const nativefile &) = delete;
    ~nativefile() { close(); }

    void close()
    {
        if (handle != nohandle)
            closehandle(handle);
        handle = nohandle;
    }
};

// A name in a folder that nobody else picks: ".qv", 96 random bits and
// ".tmp", 31 characters, so that it stays far below any name limit.
nativestring randomname();
// The name a file has while deletefile_qv overwrites it: ".qvdelete" and
// 96 random bits, which a crash leaves behind and tells from a temporary.
nativestring deletename();

struct removal::state
{
    lockedfile file;
    // The file's folder and its name there, and the random name it has
    // while it is overwritten. The folder is an open handle on POSIX.
    nativefile folder;
    nativestring name;
    nativestring hidden;
    bool claimed = false;
    bool removed = false;
};

struct replacement::state
{
    nativestring destination;
    // The destination's folder (open on POSIX) and its name there.
    nativefile folder;
    nativestring name;
    // The existing destination, held so that nobody uses it while it is
    // replaced, and the permissions the output takes.
    nativefile existing;
    unsigned mode = 0;
    // Whether a file had the destination's name at prepare, and its owner
    // and group, which the output keeps where the caller may give them.
    bool replacing = false;
    unsigned owner = 0;
    unsigned group = 0;
    lockedfile temporary;
    // The temporary's name; empty for one that has none until commit.
    nativestring temporaryname;
    bool created = false;
    bool committed = false;
};

} // namespace qv
