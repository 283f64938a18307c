// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX has no share modes: the open takes an exclusive advisory lock
// instead, the same lock the library takes on the files it works on.
#include "cpath.h"
#include "platform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace platform {

namespace {

class posixexclusivefile final : public exclusivefile
{
public:
    explicit posixexclusivefile(int handle) : fd(handle) {}
    posixexclusivefile(const posixexclusivefile &) = delete;
    posixexclusivefile &operator=(const posixexclusivefile &) = delete;
    // Closing the only descriptor of the open releases the lock.
    ~posixexclusivefile() override { close(fd); }

    int64_t read(void *buffer, int64_t count) override
    {
        if (count < 0)
            return -1;
        const auto wanted =
            static_cast<size_t>(std::min<int64_t>(count, std::numeric_limits<ssize_t>::max()));
        ssize_t got;
        do
            got = ::read(fd, buffer, wanted);
        while (got < 0 && errno == EINTR);
        return got;
    }

private:
    int fd;
};

} // namespace

std::unique_ptr<exclusivefile> openexclusive(std::u16string_view path)
{
    const auto name = posix::cpath(utf16toutf8(path));
    if (!name)
        return nullptr;
    // O_NONBLOCK keeps a FIFO from waiting for a writer; a regular file
    // reads the same with it.
    const int fd = open(name->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return nullptr;
    }
    return std::make_unique<posixexclusivefile>(fd);
}

} // namespace platform
