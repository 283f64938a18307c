// SPDX-License-Identifier: GPL-3.0-or-later
// Files as the codecs see them: fileio.cpp holds what every system shares,
// fileio_posix.cpp and fileio_windows.cpp the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qv {

struct nativefile;

// True when this system takes path as it is. A POSIX name is bytes, and a
// text with an unpaired surrogate has no UTF-8 form; Windows takes UTF-16.
bool representable(const char16_t *path);

struct byterange
{
    uint64_t offset;
    uint64_t length;
};

// An open regular file that holds the library's exclusive lock (a flock, or
// no sharing on Windows: what the console's encoded-file check takes too);
// closed, and so unlocked, when destroyed.
class lockedfile
{
public:
    lockedfile();
    lockedfile(lockedfile &&other) noexcept;
    lockedfile &operator=(lockedfile &&other) noexcept;
    ~lockedfile();

    uint64_t size() const;
    // Whole counts only: a short read or write is a failure. Safe from
    // several threads at once.
    int readat(uint64_t offset, void *buffer, size_t length) const;
    int writeat(uint64_t offset, const void *buffer, size_t length) const;
    // Starts writing the range to the device, so that flush has little
    // left to do at the end.
    void startflush(uint64_t offset, uint64_t length) const;
    // Returns once the range is on the device (the file's metadata aside).
    int flushrange(uint64_t offset, uint64_t length) const;
    int flush() const;
    // The ranges of the file that hold data, in order: a sparse file's holes
    // have no blocks, and so nothing to overwrite. The whole file where the
    // system cannot tell.
    std::vector<byterange> dataranges() const;
    // QV_FILE_INVALID when the size, the modification time or the change
    // time differ from those at the open: somebody wrote to the file.
    int unchanged() const;

private:
    friend int openlocked(const char16_t *path, lockedfile &file);
    friend class removal;
    friend class replacement;
    std::unique_ptr<nativefile> native;
};

// Opens an existing file to read it. 2 when it does not exist, 5 when it may
// not be opened or is no regular file, 32 when another process holds it,
// 206 when its name is too long.
int openlocked(const char16_t *path, lockedfile &file);

// A file to delete. claim opens it to overwrite it (a link stands for its
// target) and gives it a random name in its folder, which proves that the
// caller may remove it before any of its bytes changes. Unless removed, it
// takes its own name back when this object goes.
class removal
{
public:
    removal();
    removal(const removal &) = delete;
    removal &operator=(const removal &) = delete;
    ~removal();

    // The codes of openlocked; 5 also when the folder does not let the
    // caller remove it, QV_TOO_MANY_LINKS when the file has other names.
    int claim(const char16_t *path);
    lockedfile &file();
    // QV_TOO_MANY_LINKS when the file has got another name since the claim,
    // asked again just before its first byte is overwritten.
    int onlyname() const;
    // Cuts the file to length bytes: freeing its blocks is the slow part of
    // a removal, which this leaves to be undone.
    int cut(uint64_t length);
    int remove();

private:
    struct state;
    std::unique_ptr<state> s;
};

// The output of a codec: a temporary file beside the destination that
// takes the destination's place only when committed. Until then, and on
// every failure, the destination is left as it was; the temporary is
// removed when this object goes without a commit.
class replacement
{
public:
    replacement();
    replacement(const replacement &) = delete;
    replacement &operator=(const replacement &) = delete;
    ~replacement();

    // 87 when the destination is the source, also through a link or
    // another spelling; 5 when it is a folder or may not be replaced; 3
    // when its folder does not exist; 32 when another process holds it;
    // 206 when its name is too long.
    int prepare(const char16_t *destination, const lockedfile &source);
    int create();
    lockedfile &file();
    // Flushes the temporary and renames it over the destination, with the
    // permissions of the file it replaces, or those of a new file.
    int commit();

private:
    struct state;
    std::unique_ptr<state> s;
};

} // namespace qv
