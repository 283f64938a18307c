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

#include <algorithm>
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

namespace {

struct apartchild
{
    pid_t pid = -1;
    int channel = -1;
    std::string received;
    bool ended = false;
};

// Forks a child of a group of its own, so that what the library started
// ends with it, which answers with what work returns. Empty when started,
// else why not.
std::string startapart(const std::function<std::string()> &work, std::vector<apartchild> &children,
                       apartchild &child)
{
    int channel[2];
    if (pipe(channel) != 0)
        return std::string("no pipe: ") + std::strerror(errno);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(channel[0]);
        close(channel[1]);
        return std::string("no child process: ") + std::strerror(errno);
    }
    if (pid == 0) {
        setpgid(0, 0);
        close(channel[0]);
        for (const apartchild &other : children)
            if (other.channel >= 0)
                close(other.channel);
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
    child.pid = pid;
    child.channel = channel[0];
    return "";
}

// Reads every child's answer until each has closed its end or the time is up.
void readanswers(std::vector<apartchild> &children, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        std::vector<pollfd> waiting;
        for (const apartchild &child : children)
            if (child.channel >= 0)
                waiting.push_back({child.channel, POLLIN, 0});
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (waiting.empty() || left.count() <= 0)
            return;
        const int ready = poll(waiting.data(), waiting.size(), int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return;
        for (const pollfd &one : waiting) {
            if (one.revents == 0)
                continue;
            apartchild &child = *std::find_if(children.begin(), children.end(),
                                              [&](const apartchild &c) { return c.channel == one.fd; });
            char buffer[65536];
            const ssize_t n = read(child.channel, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n > 0) {
                child.received.append(buffer, size_t(n));
                continue;
            }
            child.ended = true;
            close(child.channel);
            child.channel = -1;
        }
    }
}

childend ended(apartchild &child, unsigned seconds)
{
    if (child.channel >= 0)
        close(child.channel);
    if (!child.ended) {
        kill(-child.pid, SIGKILL);
        kill(child.pid, SIGKILL);
    }
    int status = 0;
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    // What it left running in its group goes with it.
    kill(-child.pid, SIGKILL);
    if (!child.ended)
        return {std::nullopt, "no answer in " + std::to_string(seconds) + " s"};
    if (WIFSIGNALED(status))
        return {std::nullopt, "crashed with " + signalname(WTERMSIG(status))};
    if (child.received.starts_with("="))
        return {child.received.substr(1), ""};
    if (child.received.starts_with("!"))
        return {std::nullopt, "error: " + child.received.substr(1)};
    return {std::nullopt, "ended with code " + std::to_string(WEXITSTATUS(status)) + " without an answer"};
}

} // namespace

std::vector<childend> runaparttogether(const std::vector<apartjob> &jobs, unsigned seconds)
{
    std::vector<apartchild> children(jobs.size());
    std::vector<childend> ends(jobs.size());
    std::vector<bool> started(jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i) {
        const std::string why = startapart(jobs[i].work, children, children[i]);
        started[i] = why.empty();
        ends[i].failure = why;
    }
    readanswers(children, std::chrono::steady_clock::now() + std::chrono::seconds(seconds));
    for (size_t i = 0; i < jobs.size(); ++i)
        if (started[i])
            ends[i] = ended(children[i], seconds);
    return ends;
}

childend runapart(const std::function<std::string()> &work, const std::vector<std::string> &selfarguments,
                  unsigned seconds)
{
    return runaparttogether({{work, selfarguments}}, seconds).front();
}

} // namespace qvcheck::sys
