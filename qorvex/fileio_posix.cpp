// The POSIX side of fileio.h. Locks are flock(LOCK_EX | LOCK_NB): advisory,
// held by the open, released by the close.
#include "fileio.h"

#include "crypto.h"
#include "qorvex.h"
#include "text.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace qv {

struct nativefile
{
    int fd = -1;
    uint64_t size = 0;
    dev_t device = 0;
    ino_t inode = 0;
    std::string path;

    ~nativefile()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

namespace {

// missing is the code for a name that leads nowhere.
int codefor(int error, int missing)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
        return missing;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return QV_DISK_FULL;
    case ENOMEM:
    case EMFILE:
    case ENFILE:
        return QV_NOT_ENOUGH_MEMORY;
    case EWOULDBLOCK:
        return QV_SHARING_VIOLATION;
    default:
        return QV_ACCESS_DENIED;
    }
}

int lock(int fd)
{
    return flock(fd, LOCK_EX | LOCK_NB) == 0 ? QV_SUCCESS : codefor(errno, QV_ACCESS_DENIED);
}

// Splits a path into its folder ("." for none) and its last part.
std::pair<std::string, std::string> split(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// A name nobody else picks: 128 random bits.
std::string randomname(const std::string &folder)
{
    uint8_t bits[16];
    crypto::noncebytes(bits, sizeof bits);
    std::string name = folder + "/.qv";
    for (uint8_t b : bits) {
        name += "0123456789abcdef"[b >> 4];
        name += "0123456789abcdef"[b & 15];
    }
    return name + ".tmp";
}

} // namespace

lockedfile::lockedfile() = default;
lockedfile::lockedfile(lockedfile &&other) noexcept = default;
lockedfile &lockedfile::operator=(lockedfile &&other) noexcept = default;
lockedfile::~lockedfile() = default;

uint64_t lockedfile::size() const
{
    return native->size;
}

namespace {

// pread and pwrite alike: the whole count in calls that end on multiples of
// piece in the file, with a zero count (an end or no room) taken as
// shortcode.
template <typename Byte, typename Call>
int whole(Byte *at, uint64_t offset, size_t length, size_t piece, int shortcode, Call call)
{
    while (length > 0) {
        const size_t step = std::min<uint64_t>(length, piece - offset % piece);
        const ssize_t done = call(at, step, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return done == 0 ? shortcode : codefor(errno, QV_ACCESS_DENIED);
        at += done;
        offset += static_cast<uint64_t>(done);
        length -= static_cast<size_t>(done);
    }
    return QV_SUCCESS;
}

} // namespace

int lockedfile::readat(uint64_t offset, void *buffer, size_t length) const
{
    // A file cut short under the lock (it is only advisory) is unreadable.
    const int fd = native->fd;
    return whole(static_cast<uint8_t *>(buffer), offset, length, std::numeric_limits<size_t>::max(),
                 QV_ACCESS_DENIED,
                 [fd](uint8_t *at, size_t n, off_t where) { return ::pread(fd, at, n, where); });
}

int lockedfile::writeat(uint64_t offset, const void *buffer, size_t length) const
{
    // Measured on Linux 6 with ext4: 1 GiB in writes of 256 KiB goes into
    // the page cache in a third of the time that writes of 1 MiB take, and
    // aligned pieces leave only the pages where records meet half written.
    constexpr size_t piece = 256 << 10;
    const int fd = native->fd;
    return whole(static_cast<const uint8_t *>(buffer), offset, length, piece, QV_DISK_FULL,
                 [fd](const uint8_t *at, size_t n, off_t where) { return ::pwrite(fd, at, n, where); });
}

void lockedfile::startflush(uint64_t offset, uint64_t length) const
{
#ifdef __linux__
    // Only a hint: without it, a gigabyte of dirty pages waits for the final
    // fsync and doubles the time of the call. Its failure changes nothing.
    (void)::sync_file_range(native->fd, static_cast<off_t>(offset), static_cast<off_t>(length),
                            SYNC_FILE_RANGE_WRITE);
#else
    (void)offset;
    (void)length;
#endif
}

int lockedfile::flush() const
{
    return ::fsync(native->fd) == 0 ? QV_SUCCESS : codefor(errno, QV_ACCESS_DENIED);
}

int openlocked(const char16_t *path, bool overwrite, lockedfile &file)
{
    auto native = std::make_unique<nativefile>();
    native->path = pathbytes(path);
    if (overwrite) {
        // The file that is overwritten must be the one that is removed.
        char *resolved = ::realpath(native->path.c_str(), nullptr);
        if (!resolved)
            return codefor(errno, QV_FILE_NOT_FOUND);
        native->path = resolved;
        std::free(resolved);
    }
    // O_NONBLOCK keeps a FIFO from waiting for a writer.
    const int flags = (overwrite ? O_WRONLY : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    native->fd = ::open(native->path.c_str(), flags);
    if (native->fd < 0)
        return codefor(errno, QV_FILE_NOT_FOUND);
    struct stat st;
    if (::fstat(native->fd, &st) != 0)
        return codefor(errno, QV_ACCESS_DENIED);
    if (!S_ISREG(st.st_mode))
        return QV_ACCESS_DENIED;
    if (const int rc = lock(native->fd))
        return rc;
    native->size = static_cast<uint64_t>(st.st_size);
    native->device = st.st_dev;
    native->inode = st.st_ino;
    if (!overwrite)
        (void)::posix_fadvise(native->fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    file.native = std::move(native);
    return QV_SUCCESS;
}

int removefile(lockedfile &&file)
{
    const lockedfile owned = std::move(file);
    const std::string hidden = randomname(split(owned.native->path).first);
    if (::rename(owned.native->path.c_str(), hidden.c_str()) != 0)
        return codefor(errno, QV_FILE_NOT_FOUND);
    return ::unlink(hidden.c_str()) == 0 ? QV_SUCCESS : codefor(errno, QV_FILE_NOT_FOUND);
}

struct replacement::state
{
    std::string destination;
    std::string folder;
    // The existing destination, held so that nobody uses it while it is replaced.
    nativefile existing;
    lockedfile temporary;
    bool created = false;
    bool committed = false;
};

replacement::replacement() : s(std::make_unique<state>()) {}

replacement::~replacement()
{
    if (s->created && !s->committed)
        ::unlink(s->temporary.native->path.c_str());
}

int replacement::prepare(const char16_t *destination, const lockedfile &source)
{
    s->destination = pathbytes(destination);
    const auto [folder, name] = split(s->destination);
    s->folder = folder;
    struct stat st;
    if (::stat(s->destination.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return QV_ACCESS_DENIED;
        if (st.st_dev == source.native->device && st.st_ino == source.native->inode)
            return QV_INVALID_PARAMETER;
        if (!S_ISREG(st.st_mode) || ::access(s->destination.c_str(), W_OK) != 0)
            return QV_ACCESS_DENIED;
        s->existing.fd = ::open(s->destination.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        // One we may not read, we may not lock either; the rename still
        // replaces it as the folder allows.
        return s->existing.fd < 0 ? QV_SUCCESS : lock(s->existing.fd);
    }
    if (errno != ENOENT)
        return codefor(errno, QV_PATH_NOT_FOUND);
    if (name.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return QV_PATH_NOT_FOUND;
    return QV_SUCCESS;
}

int replacement::create()
{
    auto native = std::make_unique<nativefile>();
    do {
        native->path = randomname(s->folder);
        native->fd = ::open(native->path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    } while (native->fd < 0 && errno == EEXIST);
    if (native->fd < 0)
        return codefor(errno, QV_PATH_NOT_FOUND);
    s->temporary.native = std::move(native);
    s->created = true;
    return lock(s->temporary.native->fd);
}

lockedfile &replacement::file()
{
    return s->temporary;
}

int replacement::commit()
{
    if (const int rc = s->temporary.flush())
        return rc;
    if (::rename(s->temporary.native->path.c_str(), s->destination.c_str()) != 0)
        return codefor(errno, QV_PATH_NOT_FOUND);
    s->committed = true;
    // Makes the new name itself durable; the data already is.
    const int folder = ::open(s->folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    return QV_SUCCESS;
}

} // namespace qv
