#include "system.h"
#include "text.h"

#include "lockholder.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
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
    explicit child(const std::string &path) : lock(path) {}
    testing::foreignlock lock;
};

foreignlock::foreignlock(const std::filesystem::path &path) : holder(std::make_unique<child>(path.native()))
{
    got = holder->lock.held();
}

foreignlock::~foreignlock() = default;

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
