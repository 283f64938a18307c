// SPDX-License-Identifier: GPL-3.0-or-later
#include "system.h"
#include "text.h"

#include "lockholder.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <exception>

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

unsigned umaskbits()
{
    const mode_t mask = umask(0);
    umask(mask);
    return unsigned(mask);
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

namespace qvcheck::sys {

namespace {

void writeall(int fd, const std::string &text)
{
    for (size_t at = 0; at < text.size();) {
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        at += size_t(n);
    }
}

std::string signalname(int number)
{
    const char *abbreviation = sigabbrev_np(number);
    return "signal " + std::to_string(number) +
           (abbreviation ? " (SIG" + std::string(abbreviation) + ")" : "");
}

} // namespace

bool childinherits()
{
    return true;
}

void becomechild() {}

void answer(const std::string &) {}

childend runapart(const std::function<std::string()> &work, const std::vector<std::string> &,
                  unsigned seconds)
{
    int channel[2];
    if (pipe(channel) != 0)
        return {std::nullopt, std::string("no pipe: ") + std::strerror(errno)};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(channel[0]);
        close(channel[1]);
        return {std::nullopt, std::string("no child process: ") + std::strerror(errno)};
    }
    if (pid == 0) {
        // A group of its own, so that what the library started ends with it.
        setpgid(0, 0);
        close(channel[0]);
        std::string text;
        try {
            text = "=" + work();
        } catch (const std::exception &e) {
            text = std::string("!") + e.what();
        }
        writeall(channel[1], text);
        // No exit handlers: they belong to the parent.
        _exit(0);
    }
    setpgid(pid, pid);
    close(channel[1]);

    std::string received;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd waiting{channel[0], POLLIN, 0};
        const int ready = poll(&waiting, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[65536];
        const ssize_t n = read(channel[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ended = true;
            break;
        }
        received.append(buffer, size_t(n));
    }
    close(channel[0]);
    if (!ended) {
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // What it left running in its group goes with it.
    kill(-pid, SIGKILL);
    if (!ended)
        return {std::nullopt, "no answer in " + std::to_string(seconds) + " s"};
    if (WIFSIGNALED(status))
        return {std::nullopt, "crashed with " + signalname(WTERMSIG(status))};
    if (received.starts_with("="))
        return {received.substr(1), ""};
    if (received.starts_with("!"))
        return {std::nullopt, "error: " + received.substr(1)};
    return {std::nullopt, "ended with code " + std::to_string(WEXITSTATUS(status)) + " without an answer"};
}

} // namespace qvcheck::sys
