#include "system.h"
#include "text.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qvcheck::sys {

namespace {

class posixlibrary : public loadedlibrary
{
public:
    // Never closed: the library's own state (libgcrypt's among it) lives
    // until the process ends, where its memory is still reachable.
    explicit posixlibrary(void *handle) : handle(handle) {}
    void *symbol(const char *name) const override { return dlsym(handle, name); }

private:
    void *handle;
};

} // namespace

std::unique_ptr<loadedlibrary> loadlibrary(const std::filesystem::path &file, std::string &error)
{
    // A name without a folder would send dlopen searching the system's
    // folders: the tester means the file named.
    const std::filesystem::path named = file.has_parent_path() ? file : std::filesystem::path(".") / file;
    void *handle = dlopen(named.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = dlerror();
        error = why ? why : "dlopen failed";
        return nullptr;
    }
    return std::make_unique<posixlibrary>(handle);
}

std::vector<std::string> arguments(int argc, char **argv)
{
    return std::vector<std::string>(argv + 1, argv + argc);
}

bool outputisterminal()
{
    return isatty(STDOUT_FILENO) == 1;
}

std::u16string utf16(const std::filesystem::path &path)
{
    return utf8toutf16(path.native());
}

struct foreignlock::child
{
    pid_t pid = -1;
    int release = -1;
};

foreignlock::foreignlock(const std::filesystem::path &path) : holder(std::make_unique<child>())
{
    int ready[2], done[2];
    if (pipe(ready) != 0)
        return;
    if (pipe(done) != 0) {
        close(ready[0]);
        close(ready[1]);
        return;
    }
    const std::string name = path.native();
    holder->pid = fork();
    if (holder->pid == 0) {
        // Only async-signal-safe calls after fork. The child keeps no write
        // end of done, so that the parent's close ends its wait.
        close(ready[0]);
        close(done[1]);
        const int fd = open(name.c_str(), O_RDONLY);
        const char ok = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
        char byte;
        if (write(ready[1], &ok, 1) == 1)
            (void)!read(done[0], &byte, 1);
        _exit(0);
    }
    close(ready[1]);
    close(done[0]);
    holder->release = done[1];
    char ok = '0';
    got = holder->pid > 0 && read(ready[0], &ok, 1) == 1 && ok == '1';
    close(ready[0]);
}

foreignlock::~foreignlock()
{
    if (holder->release >= 0)
        close(holder->release);
    if (holder->pid > 0)
        waitpid(holder->pid, nullptr, 0);
}

int holdlock(const std::filesystem::path &path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    const char ok = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
    if (write(STDOUT_FILENO, &ok, 1) != 1)
        return 1;
    char byte;
    while (read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}

} // namespace qvcheck::sys
