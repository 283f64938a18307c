// SPDX-License-Identifier: GPL-3.0-or-later
// The POSIX side of fileio.h. Locks are flock(LOCK_EX | LOCK_NB): advisory,
// held by the open, released by the close. Names inside a folder are used
// through an open handle of the folder, so that a temporary's name adds
// nothing to the length of a path.
#include "closelater.h"
#include "nativefile.h"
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
#include <fstream>
#include <limits>
#include <utility>

namespace qv {

void closehandle(nativehandle handle)
{
    ::close(handle);
}

bool representable(const char16_t *path)
{
    return pathbytes(path).has_value();
}

namespace {

// missing is the code for a name that leads nowhere.
int codefor(int error, int missing)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return missing;
    case ENAMETOOLONG:
        return QV_FILENAME_EXCED_RANGE;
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

int openfolder(const std::string &path, nativefile &folder, int missing)
{
    folder.handle = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return folder.handle >= 0 ? QV_SUCCESS : codefor(errno, missing);
}

filestamp stampof(const struct stat &st)
{
    constexpr int64_t second = 1000000000;
    return {static_cast<uint64_t>(st.st_size), st.st_mtim.tv_sec * second + st.st_mtim.tv_nsec,
            st.st_ctim.tv_sec * second + st.st_ctim.tv_nsec};
}

// Fills in what fstat tells of an open file; 5 for anything but a regular
// file, 32 when another process holds its lock.
int describe(nativefile &file)
{
    struct stat st;
    if (::fstat(file.handle, &st) != 0)
        return codefor(errno, QV_ACCESS_DENIED);
    if (!S_ISREG(st.st_mode))
        return QV_ACCESS_DENIED;
    if (const int rc = lock(file.handle))
        return rc;
    file.size = static_cast<uint64_t>(st.st_size);
    file.device = st.st_dev;
    file.index = st.st_ino;
    file.opened = stampof(st);
    return QV_SUCCESS;
}

// A rename that never replaces a file somebody else put there; where the
// file system cannot promise that, an ordinary rename.
int movewithin(int folder, const std::string &from, const std::string &to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0)
        return QV_SUCCESS;
    if (errno != EINVAL && errno != ENOSYS)
        return codefor(errno, QV_FILE_NOT_FOUND);
#endif
    return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? QV_SUCCESS
                                                                     : codefor(errno, QV_FILE_NOT_FOUND);
}

// Permissions of a new file: 0666 less the umask, read without changing it
// where Linux tells it.
unsigned newfilemode()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0)
            return 0666 & ~static_cast<unsigned>(std::strtoul(line.c_str() + 6, nullptr, 8));
    const mode_t mask = ::umask(077);
    ::umask(mask);
    return 0666 & ~static_cast<unsigned>(mask);
}

} // namespace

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
    const int fd = native->handle;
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
    const int fd = native->handle;
    return whole(static_cast<const uint8_t *>(buffer), offset, length, piece, QV_DISK_FULL,
                 [fd](const uint8_t *at, size_t n, off_t where) { return ::pwrite(fd, at, n, where); });
}

void lockedfile::startflush(uint64_t offset, uint64_t length) const
{
#ifdef __linux__
    // Only a hint: without it, a gigabyte of dirty pages waits for the final
    // fsync and doubles the time of the call. Its failure changes nothing.
    (void)::sync_file_range(native->handle, static_cast<off_t>(offset), static_cast<off_t>(length),
                            SYNC_FILE_RANGE_WRITE);
#else
    (void)offset;
    (void)length;
#endif
}

int lockedfile::flushrange(uint64_t offset, uint64_t length) const
{
#ifdef __linux__
    constexpr unsigned all = SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    if (::sync_file_range(native->handle, static_cast<off_t>(offset), static_cast<off_t>(length), all) == 0)
        return QV_SUCCESS;
    return codefor(errno, QV_ACCESS_DENIED);
#else
    (void)offset;
    (void)length;
    return ::fdatasync(native->handle) == 0 ? QV_SUCCESS : codefor(errno, QV_ACCESS_DENIED);
#endif
}

int lockedfile::flush() const
{
    return ::fsync(native->handle) == 0 ? QV_SUCCESS : codefor(errno, QV_ACCESS_DENIED);
}

std::vector<byterange> lockedfile::dataranges() const
{
    const uint64_t size = native->size;
    const std::vector<byterange> whole = size ? std::vector<byterange>{{0, size}} : std::vector<byterange>{};
#ifdef SEEK_DATA
    std::vector<byterange> ranges;
    for (uint64_t at = 0; at < size;) {
        const off_t data = ::lseek(native->handle, static_cast<off_t>(at), SEEK_DATA);
        if (data < 0)
            return errno == ENXIO ? ranges : whole;
        const off_t hole = ::lseek(native->handle, data, SEEK_HOLE);
        if (hole < 0)
            return whole;
        const uint64_t end = std::min<uint64_t>(static_cast<uint64_t>(hole), size);
        if (static_cast<uint64_t>(data) >= end)
            break;
        ranges.push_back({static_cast<uint64_t>(data), end - static_cast<uint64_t>(data)});
        at = end;
    }
    return ranges;
#else
    return whole;
#endif
}

int lockedfile::unchanged() const
{
    struct stat st;
    if (::fstat(native->handle, &st) != 0)
        return codefor(errno, QV_ACCESS_DENIED);
    return stampof(st) == native->opened ? QV_SUCCESS : QV_FILE_INVALID;
}

int openlocked(const char16_t *path, lockedfile &file)
{
    const auto bytes = pathbytes(path);
    if (!bytes)
        return QV_INVALID_PARAMETER;
    auto native = std::make_unique<nativefile>();
    native->path = *bytes;
    // O_NONBLOCK keeps a FIFO from waiting for a writer.
    native->handle = ::open(native->path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (native->handle < 0)
        return codefor(errno, QV_FILE_NOT_FOUND);
    if (const int rc = describe(*native))
        return rc;
    (void)::posix_fadvise(native->handle, 0, 0, POSIX_FADV_SEQUENTIAL);
    file.native = std::move(native);
    return QV_SUCCESS;
}

removal::~removal()
{
    // Back under its own name, never over a file that took it meanwhile.
    if (s->claimed && !s->removed)
        (void)movewithin(s->folder.handle, s->hidden, s->name);
}

int removal::claim(const char16_t *path)
{
    const auto bytes = pathbytes(path);
    if (!bytes)
        return QV_INVALID_PARAMETER;
    // The file that is overwritten must be the one that is removed.
    char *resolved = ::realpath(bytes->c_str(), nullptr);
    if (!resolved)
        return codefor(errno, QV_FILE_NOT_FOUND);
    const auto [folder, name] = split(resolved);
    std::free(resolved);
    s->name = name;
    if (const int rc = openfolder(folder, s->folder, QV_FILE_NOT_FOUND))
        return rc;

    auto native = std::make_unique<nativefile>();
    native->handle = ::openat(s->folder.handle, name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (native->handle < 0)
        return codefor(errno, QV_FILE_NOT_FOUND);
    if (const int rc = describe(*native))
        return rc;
    struct stat st;
    if (::fstat(native->handle, &st) != 0)
        return codefor(errno, QV_ACCESS_DENIED);
    // Overwriting one name would destroy the content under all the others.
    if (st.st_nlink > 1)
        return QV_TOO_MANY_LINKS;

    // The folder's rules for a rename are those for a removal: if this
    // fails, nothing has been touched.
    s->hidden = deletename();
    if (const int rc = movewithin(s->folder.handle, name, s->hidden))
        return rc;
    s->claimed = true;
    s->file.native = std::move(native);
    // Somebody may have put another file under the name between the open
    // and the rename: then that one is back, and this call fails.
    if (::fstatat(s->folder.handle, s->hidden.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        st.st_dev != s->file.native->device || st.st_ino != s->file.native->index)
        return QV_ACCESS_DENIED;
    return QV_SUCCESS;
}

int removal::onlyname() const
{
    struct stat st;
    if (::fstat(s->file.native->handle, &st) != 0)
        return codefor(errno, QV_ACCESS_DENIED);
    return st.st_nlink > 1 ? QV_TOO_MANY_LINKS : QV_SUCCESS;
}

int removal::cut(uint64_t length)
{
    return ::ftruncate(s->file.native->handle, static_cast<off_t>(length)) == 0
               ? QV_SUCCESS
               : codefor(errno, QV_ACCESS_DENIED);
}

int removal::remove()
{
    if (::unlinkat(s->folder.handle, s->hidden.c_str(), 0) != 0)
        return codefor(errno, QV_FILE_NOT_FOUND);
    s->removed = true;
    (void)::fsync(s->folder.handle);
    return QV_SUCCESS;
}

replacement::~replacement()
{
    if (!s->created || s->committed)
        return;
    if (!s->temporaryname.empty())
        ::unlinkat(s->folder.handle, s->temporaryname.c_str(), 0);
    // Without a name, all that is left of it is its blocks.
    closelater(std::exchange(s->temporary.native->handle, nohandle));
}

int replacement::prepare(const char16_t *destination, const lockedfile &source)
{
    const auto bytes = pathbytes(destination);
    if (!bytes)
        return QV_INVALID_PARAMETER;
    s->destination = *bytes;
    const auto [folder, name] = split(s->destination);
    s->name = name;
    struct stat st;
    if (::stat(s->destination.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return QV_ACCESS_DENIED;
        if (st.st_dev == source.native->device && st.st_ino == source.native->index)
            return QV_INVALID_PARAMETER;
        if (!S_ISREG(st.st_mode) || ::access(s->destination.c_str(), W_OK) != 0)
            return QV_ACCESS_DENIED;
        // Setgid and the sticky bit go on to the output (see commit); setuid
        // never does: the output is content the owner never made a program
        // that runs with their rights, and a decode may yield one.
        s->mode = st.st_mode & (07777 & ~S_ISUID);
        s->replacing = true;
        s->owner = st.st_uid;
        s->group = st.st_gid;
        if (const int rc = openfolder(folder, s->folder, QV_PATH_NOT_FOUND))
            return rc;
        s->existing.handle = ::open(s->destination.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        // One we may not read, we may not lock either; the rename still
        // replaces it as the folder allows.
        return s->existing.handle < 0 ? QV_SUCCESS : lock(s->existing.handle);
    }
    if (errno != ENOENT)
        return codefor(errno, QV_PATH_NOT_FOUND);
    if (name.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return QV_PATH_NOT_FOUND;
    s->mode = newfilemode();
    return openfolder(folder, s->folder, QV_PATH_NOT_FOUND);
}

int replacement::create()
{
    auto native = std::make_unique<nativefile>();
#ifdef O_TMPFILE
    // A file without a name until commit: a crash leaves nothing behind.
    // Linking it by /proc needs no privilege; without /proc it could never
    // get its name.
    native->handle = ::openat(s->folder.handle, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (native->handle >= 0 && ::access(("/proc/self/fd/" + std::to_string(native->handle)).c_str(), F_OK)) {
        ::close(native->handle);
        native->handle = -1;
    }
#endif
    // Else a named one that only its owner may read.
    while (native->handle < 0) {
        s->temporaryname = randomname();
        native->handle = ::openat(s->folder.handle, s->temporaryname.c_str(),
                                  O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
        if (native->handle < 0 && errno != EEXIST) {
            s->temporaryname.clear();
            return codefor(errno, QV_PATH_NOT_FOUND);
        }
    }
    s->created = true;
    s->temporary.native = std::move(native);
    return lock(s->temporary.native->handle);
}

int replacement::commit()
{
    const int fd = s->temporary.native->handle;
    // Nothing to replace: the finished file takes the destination's name at
    // once, with its own permissions, and a crash never leaves a temporary.
    const bool direct = s->temporaryname.empty() && !s->replacing;
    if (direct && ::fchmod(fd, static_cast<mode_t>(s->mode)) != 0)
        return codefor(errno, QV_ACCESS_DENIED);
    if (const int rc = s->temporary.flush())
        return rc;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (direct) {
        // linkat never replaces a file that somebody put there meanwhile;
        // that one is replaced as an existing destination.
        if (::linkat(AT_FDCWD, self.c_str(), s->folder.handle, s->name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            s->committed = true;
            (void)::fsync(s->folder.handle);
            return QV_SUCCESS;
        }
        if (errno != EEXIST)
            return codefor(errno, QV_PATH_NOT_FOUND);
        if (::fchmod(fd, 0600) != 0)
            return codefor(errno, QV_ACCESS_DENIED);
    }
    if (s->temporaryname.empty()) {
        // A name of its own first: linkat never replaces a file.
        std::string name;
        do {
            name = randomname();
            if (::linkat(AT_FDCWD, self.c_str(), s->folder.handle, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                s->temporaryname = name;
            else if (errno != EEXIST)
                return codefor(errno, QV_PATH_NOT_FOUND);
        } while (s->temporaryname.empty());
    }
    // Root replacing another user's file gives it back to that user, who
    // could no longer read it otherwise; anybody else keeps the group where
    // they belong to it, and the output stays theirs.
    if (s->replacing && (s->owner != ::geteuid() || s->group != ::getegid()) &&
        ::fchown(fd, static_cast<uid_t>(s->owner), static_cast<gid_t>(s->group)) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(s->group));
    if (::renameat(s->folder.handle, s->temporaryname.c_str(), s->folder.handle, s->name.c_str()) != 0)
        return codefor(errno, QV_PATH_NOT_FOUND);
    s->committed = true;
    // Setgid only for the group it was set for: in one of the caller's own
    // it would hand that group's rights to whoever runs the output. Where
    // the caller is not in the group and not privileged, fchmod drops it
    // by itself.
    mode_t mode = static_cast<mode_t>(s->mode);
    struct stat st;
    if ((mode & S_ISGID) && (::fstat(fd, &st) != 0 || st.st_gid != static_cast<gid_t>(s->group)))
        mode &= ~S_ISGID;
    // A named temporary keeps 0600 up to here, so that a crash leaves it
    // readable by its owner alone. Our own file's mode only fails to change
    // on a device that the rename would have met first; after a crash
    // before it reaches the device, the output is 0600, never wider.
    (void)::fchmod(fd, mode);
    // Makes the new name itself durable; the data already is.
    (void)::fsync(s->folder.handle);
    return QV_SUCCESS;
}

} // namespace qv
