// SPDX-License-Identifier: GPL-3.0-or-later
#include "system.h"
#include "text.h"

#include "lockholder.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>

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

namespace {

// Set in the process that owns the report, cleared in its children.
bool orchestrating = false;

// Of a long output, this much is kept to be shown.
constexpr size_t outputkept = 4096;

struct channel
{
    int fd = -1;
    std::string text;
    size_t total = 0;
    bool ended = false;
    size_t limit = std::string::npos;

    // Reads what is there; false at the end or on an error.
    void readready()
    {
        char buffer[65536];
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0 || (n < 0 && errno != EAGAIN))
                ended = true;
            if (n <= 0)
                return;
            total += size_t(n);
            if (text.size() < limit)
                text.append(buffer, std::min(size_t(n), limit - text.size()));
        }
    }

    std::string shown() const
    {
        if (total == text.size())
            return text;
        return text + "\n(" + std::to_string(total) + " bytes in all)";
    }
};

void closeboth(int ends[2])
{
    close(ends[0]);
    close(ends[1]);
}

// Every child of this process that is still running, its zombies reaped.
std::vector<pid_t> runningchildren()
{
    std::vector<pid_t> running;
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    // No child at all: nothing to look for.
    if (waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD)
        return running;
#if defined(__linux__)
    const std::string self = std::to_string(getpid());
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The name, in parentheses, may hold blanks and parentheses itself.
        const size_t after = line.rfind(')');
        if (after == std::string::npos)
            continue;
        std::istringstream fields(line.substr(after + 1));
        std::string state, parent;
        fields >> state >> parent;
        if (parent == self && state != "Z")
            running.push_back(pid_t(std::stoi(name)));
    }
#endif
    return running;
}

// Ends every process below this one; the count of those that were running.
// Each one killed hands its own children to this process, the reaper.
unsigned endeverychild()
{
    unsigned ended = 0;
    for (std::vector<pid_t> running = runningchildren(); !running.empty(); running = runningchildren())
        for (const pid_t pid : running) {
            kill(pid, SIGKILL);
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            ++ended;
        }
    return ended;
}

std::string statusof(int status)
{
    if (WIFSIGNALED(status))
        return signalname(WTERMSIG(status));
    if (WIFSTOPPED(status))
        return signalname(WSTOPSIG(status));
    return "code " + std::to_string(WEXITSTATUS(status));
}

// The process between this one and the case's: a session of its own, the
// case's child in another, and what became of it told on report as
// "<pid> <waitpid status>" once it has ended or stopped.
[[noreturn]] void runbetween(const std::function<std::string()> &work, int answer[2], int out[2], int err[2],
                             int report[2])
{
    orchestrating = false;
    setsid();
    close(report[0]);
    const pid_t child = fork();
    if (child == 0) {
        // A session and group of its own: a signal to the group reaches
        // neither its parent nor this run.
        setsid();
        close(report[1]);
        close(answer[0]);
        close(out[0]);
        close(err[0]);
        const int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        std::string text;
        try {
            text = "=" + work();
        } catch (const std::exception &e) {
            text = std::string("!") + e.what();
        }
        std::fflush(nullptr);
        writeall(answer[1], text);
        // No exit handlers: they belong to the parent.
        _exit(0);
    }
    closeboth(answer);
    closeboth(out);
    closeboth(err);
    int status = 0;
    if (child > 0) {
        while (waitpid(child, &status, WUNTRACED) < 0 && errno == EINTR) {
        }
    }
    writeall(report[1], std::to_string(child) + " " + std::to_string(status));
    _exit(0);
}

} // namespace

void becomeorchestrator()
{
#if defined(__linux__)
    prctl(PR_SET_CHILD_SUBREAPER, 1);
#endif
    orchestrating = true;
}

bool isorchestrator()
{
    return orchestrating;
}

bool childinherits()
{
    return true;
}

void becomechild() {}

void answer(const std::string &) {}

childend runapart(const std::function<std::string()> &work, const std::vector<std::string> &,
                  unsigned seconds)
{
    int answer[2], out[2], err[2], report[2];
    // Closed on exec, so that no program the library runs holds them.
    int *made[] = {answer, out, err, report};
    for (size_t i = 0; i < std::size(made); ++i)
        if (pipe2(made[i], O_CLOEXEC) != 0) {
            const std::string why = std::strerror(errno);
            for (size_t j = 0; j < i; ++j)
                closeboth(made[j]);
            return {std::nullopt, "no pipe: " + why};
        }
    std::fflush(nullptr);
    const pid_t between = fork();
    if (between == 0)
        runbetween(work, answer, out, err, report);
    close(answer[1]);
    close(out[1]);
    close(err[1]);
    close(report[1]);
    if (between < 0) {
        const std::string why = std::strerror(errno);
        for (const int fd : {answer[0], out[0], err[0], report[0]})
            close(fd);
        return {std::nullopt, "no child process: " + why};
    }

    channel channels[4];
    channels[0].fd = answer[0];
    channels[1].fd = out[0];
    channels[2].fd = err[0];
    channels[3].fd = report[0];
    channels[1].limit = channels[2].limit = outputkept;
    for (channel &c : channels)
        fcntl(c.fd, F_SETFL, fcntl(c.fd, F_GETFL) | O_NONBLOCK);
    channel &answered = channels[0], &told = channels[3];

    // Until the process between tells how the case's process ended, or
    // itself stops or ends: a stop is seen only through waitpid, so the
    // wait looks there every so often.
    childend end;
    int betweenstatus = 0;
    bool betweenseen = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!told.ended) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            end.timedout = true;
            break;
        }
        pollfd waiting[4];
        nfds_t count = 0;
        for (const channel &c : channels)
            if (!c.ended)
                waiting[count++] = {c.fd, POLLIN, 0};
        if (poll(waiting, count, int(std::min<long long>(left.count(), 100))) < 0 && errno != EINTR)
            break;
        for (channel &c : channels)
            if (!c.ended)
                c.readready();
        if (!told.ended && waitpid(between, &betweenstatus, WNOHANG | WUNTRACED) == between) {
            betweenseen = true;
            if (WIFSTOPPED(betweenstatus))
                break;
        }
    }
    // What the case's process wrote before it ended is in the pipes.
    for (channel &c : channels)
        if (!c.ended)
            c.readready();

    pid_t child = 0;
    int status = 0;
    const bool toldall = told.ended && std::sscanf(told.text.c_str(), "%d %d", &child, &status) == 2;
    if (!end.timedout && !betweenseen) {
        // It ends once it has told, unless the library stops it first.
        while (waitpid(between, &betweenstatus, WUNTRACED) < 0 && errno == EINTR) {
        }
        betweenseen = true;
    }
    const bool betweenfine = betweenseen && WIFEXITED(betweenstatus) && WEXITSTATUS(betweenstatus) == 0;
    const bool childended = toldall && child > 0 && !WIFSTOPPED(status);
    // What is still running now the case has ended was left behind;
    // after a hang or a stop, everything is ended as a matter of course.
    if (!end.timedout && betweenfine && childended)
        end.leftrunning = endeverychild();
    kill(-between, SIGKILL);
    if (child > 0)
        kill(-child, SIGKILL);
    endeverychild();
    for (channel &c : channels)
        close(c.fd);
    end.output = channels[1].shown();
    end.errors = channels[2].shown();

    if (end.timedout)
        end.failure = "no answer in " + std::to_string(seconds) + " s";
    else if (betweenseen && WIFSTOPPED(betweenstatus))
        end.failure = "stopped its parent process with " + statusof(betweenstatus);
    else if (betweenseen && WIFSIGNALED(betweenstatus))
        end.failure = "killed its parent process with " + statusof(betweenstatus);
    else if (!toldall || child <= 0)
        end.failure = "no child process";
    else if (WIFSTOPPED(status))
        end.failure = "stopped with " + statusof(status);
    else if (WIFSIGNALED(status)) {
        end.crash = statusof(status);
        end.failure = "crashed with " + end.crash;
    } else if (answered.text.starts_with("="))
        end.answer = answered.text.substr(1);
    else if (answered.text.starts_with("!"))
        end.failure = "error: " + answered.text.substr(1);
    else
        end.failure = "ended with " + statusof(status) + " without an answer";
    return end;
}

} // namespace qvcheck::sys
