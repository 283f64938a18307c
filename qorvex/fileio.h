// Files as the codecs see them: fileio_posix.cpp implements these for POSIX,
// fileio_windows.cpp for Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qv {

struct nativefile;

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
    int flush() const;

private:
    friend int openlocked(const char16_t *path, bool overwrite, lockedfile &file);
    friend int removefile(lockedfile &&file);
    friend class replacement;
    std::unique_ptr<nativefile> native;
};

// Opens an existing file to read it, or to overwrite it in place (a link
// then stands for its target). 2 when it does not exist, 5 when it may not
// be opened or is no regular file, 32 when another process holds it.
int openlocked(const char16_t *path, bool overwrite, lockedfile &file);

// Gives an open file a random name in its folder, then removes it.
int removefile(lockedfile &&file);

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
    // when its folder does not exist; 32 when another process holds it.
    int prepare(const char16_t *destination, const lockedfile &source);
    int create();
    lockedfile &file();
    // Flushes the temporary and renames it over the destination.
    int commit();

private:
    struct state;
    std::unique_ptr<state> s;
};

} // namespace qv
