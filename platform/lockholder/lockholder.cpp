// SPDX-License-Identifier: GPL-3.0-or-later
#include "lockholder.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing {

foreignlock::foreignlock(const std::string &path, int operation)
{
    int ready[2], done[2];
    if (pipe(ready) != 0)
        return;
    if (pipe(done) != 0) {
        close(ready[0]);
        close(ready[1]);
        return;
    }
    child = fork();
    if (child == 0) {
        // Only async-signal-safe calls after fork. The child holds no write
        // end of done, so that the parent's close ends its wait.
        close(ready[0]);
        close(done[1]);
        const int fd = open(path.c_str(), O_RDONLY);
        const char ok = fd >= 0 && flock(fd, operation | LOCK_NB) == 0;
        char byte;
        if (write(ready[1], &ok, 1) == 1)
            (void)!read(done[0], &byte, 1);
        _exit(0);
    }
    close(ready[1]);
    close(done[0]);
    release = done[1];
    char ok = 0;
    got = child > 0 && read(ready[0], &ok, 1) == 1 && ok;
    close(ready[0]);
}

foreignlock::~foreignlock()
{
    if (release >= 0)
        close(release);
    if (child > 0)
        waitpid(child, nullptr, 0);
}

} // namespace testing
