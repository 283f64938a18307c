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

#include <algorithm>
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

std::unique_ptr<loadedlibrary> loadlibrary(const std::filesystem::path &file, std::string &error,
                                           bool &crashed)
{
    // A crash here ends the process, which is the verdict.
    crashed = false;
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

bool othercanwrite(const std::filesystem::path &path)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(open(path.c_str(), O_WRONLY | O_CLOEXEC) >= 0 ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int openforwriting(const std::filesystem::path &path)
{
    return open(path.c_str(), O_WRONLY | O_CLOEXEC) >= 0 ? 0 : 1;
}

std::filesystem::path libraryholding(const void *function)
{
    Dl_info info{};
    if (dladdr(function, &info) == 0 || !info.dli_fname)
        return {};
    return info.dli_fname;
}

void killself()
{
    raise(SIGKILL);
    _exit(137);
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

struct channel
{
    int fd = -1;
    received got{std::string::npos};
    bool ended = false;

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
            got.add(buffer, size_t(n));
        }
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

void waitfor(pid_t pid, int &status, int options)
{
    while (waitpid(pid, &status, options) < 0 && errno == EINTR) {
    }
}

// The case's keeper, between the report's process and the case's: in a
// session of its own, the reaper of whatever the case's process leaves.
// The case's process runs in another session; it tells its number first
// on the answer pipe, so that the report's process can end it even when
// this one is gone. Once it has ended (or stopped, when it is ended), the
// keeper ends what is left and tells "<stopped 0|1> <status> <left>" on
// report.
[[noreturn]] void keepcase(const std::function<std::string()> &work, int answer[2], int out[2], int err[2],
                           int report[2])
{
    leaveorchestration();
    setsid();
#if defined(__linux__)
    prctl(PR_SET_CHILD_SUBREAPER, 1);
#endif
    close(report[0]);
    const pid_t child = fork();
    if (child == 0) {
        // A group of its own too: a signal to the group reaches neither its
        // parent nor this run.
        setsid();
        close(report[1]);
        close(answer[0]);
        close(out[0]);
        close(err[0]);
        writeall(answer[1], std::to_string(getpid()) + "\n");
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
    bool stopped = false;
    if (child > 0) {
        waitfor(child, status, WUNTRACED);
        if (WIFSTOPPED(status)) {
            stopped = true;
            kill(child, SIGKILL);
            int ended = 0;
            waitfor(child, ended, 0);
        }
    }
    const unsigned left = endeverychild();
    writeall(report[1],
             std::to_string(int(stopped)) + " " + std::to_string(status) + " " + std::to_string(left));
    _exit(child > 0 ? 0 : 1);
}

} // namespace

bool childinherits()
{
    return true;
}

void becomechild() {}

void answer(const std::string &) {}

namespace {

// One case's keeper and what the report's process reads of it.
struct casekeeper
{
    pid_t keeper = -1;
    // The answer (the case's process's number first), its output, its
    // errors, and the keeper's own report of how the case ended.
    channel channels[4];
    // The case's process, once its number has come.
    pid_t child = 0;
    std::chrono::steady_clock::time_point deadline;
    childend end;
    int keeperstatus = 0;
    bool keeperstopped = false;
    int stopsignal = 0;
    bool waiting = true;

    channel &answered() { return channels[0]; }
    channel &told() { return channels[3]; }

    // The case's process and its group, ended at once however the keeper fares.
    void endchild()
    {
        if (child == 0)
            std::sscanf(answered().got.text.c_str(), "%d", &child);
        if (child > 0) {
            kill(-child, SIGKILL);
            kill(child, SIGKILL);
        }
    }
};

constexpr auto grace = std::chrono::seconds(10);

// Forks the case's keeper; empty when started, else why not.
std::string startcase(const std::function<std::string()> &work, unsigned seconds, casekeeper &k)
{
    int answer[2], out[2], err[2], report[2];
    // Closed on exec, so that no program the library runs holds them.
    int *made[] = {answer, out, err, report};
    for (size_t i = 0; i < std::size(made); ++i)
        if (pipe2(made[i], O_CLOEXEC) != 0) {
            const std::string why = std::strerror(errno);
            for (size_t j = 0; j < i; ++j)
                closeboth(made[j]);
            return "no pipe: " + why;
        }
    std::fflush(nullptr);
    const pid_t keeper = fork();
    if (keeper == 0)
        keepcase(work, answer, out, err, report);
    close(answer[1]);
    close(out[1]);
    close(err[1]);
    close(report[1]);
    if (keeper < 0) {
        const std::string why = std::strerror(errno);
        for (const int fd : {answer[0], out[0], err[0], report[0]})
            close(fd);
        return "no child process: " + why;
    }
    k.keeper = keeper;
    k.channels[0].fd = answer[0];
    k.channels[1].fd = out[0];
    k.channels[2].fd = err[0];
    k.channels[3].fd = report[0];
    k.channels[1].got.limit = k.channels[2].got.limit = outputkept;
    for (channel &c : k.channels)
        fcntl(c.fd, F_SETFL, fcntl(c.fd, F_GETFL) | O_NONBLOCK);
    k.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    return "";
}

// One look at a case that is still waited for: until the keeper tells how
// the case ended, or itself stops or ends. A stop is seen only through
// waitpid, so the wait looks there every so often; past the time, the
// case's process is ended, and the keeper has a while to end what it left
// and tell.
void lookat(casekeeper &k)
{
    for (channel &c : k.channels)
        if (!c.ended)
            c.readready();
    if (k.told().ended) {
        k.waiting = false;
        return;
    }
    if (!k.keeperstopped && waitpid(k.keeper, &k.keeperstatus, WNOHANG | WUNTRACED) == k.keeper &&
        WIFSTOPPED(k.keeperstatus)) {
        // Stopped by the case: the case ends, and the keeper goes on to end
        // what it left.
        k.keeperstopped = true;
        k.stopsignal = WSTOPSIG(k.keeperstatus);
        k.endchild();
        kill(k.keeper, SIGCONT);
        k.deadline = std::chrono::steady_clock::now() + grace;
    }
    if (std::chrono::steady_clock::now() >= k.deadline) {
        if (k.end.timedout || k.keeperstopped) {
            k.waiting = false;
            return;
        }
        k.end.timedout = true;
        k.endchild();
        k.deadline = std::chrono::steady_clock::now() + grace;
    }
}

childend finishcase(casekeeper &k, unsigned seconds)
{
    channel &answered = k.answered(), &told = k.told();
    childend &end = k.end;
    int stopped = 0, status = 0;
    unsigned leftrunning = 0;
    const bool toldall =
        told.ended && std::sscanf(told.got.text.c_str(), "%d %d %u", &stopped, &status, &leftrunning) == 3;
    // One that has told has nothing left to do, and one that has not by now
    // never will; one that went down by itself tells how.
    const bool keeperdied = told.ended && !toldall;
    if (!keeperdied)
        kill(k.keeper, SIGKILL);
    waitfor(k.keeper, k.keeperstatus, 0);
    // What the case's process wrote before it ended is in the pipes.
    for (channel &c : k.channels)
        if (!c.ended)
            c.readready();
    // A keeper that went down left the case's process to itself. One that
    // told has reaped it: its number may be another process's by now.
    if (!toldall)
        k.endchild();
    for (channel &c : k.channels)
        close(c.fd);
    end.output = k.channels[1].got.shown();
    end.errors = k.channels[2].got.shown();

    const size_t newline = answered.got.text.find('\n');
    const std::string text = newline == std::string::npos ? "" : answered.got.text.substr(newline + 1);
    if (toldall && !end.timedout)
        end.leftrunning = leftrunning;
    if (end.timedout)
        end.failure = "no answer in " + std::to_string(seconds) + " s";
    else if (k.keeperstopped)
        end.failure = "stopped its parent process with " + signalname(k.stopsignal);
    else if (keeperdied && WIFSIGNALED(k.keeperstatus))
        end.failure = "killed its parent process with " + statusof(k.keeperstatus);
    else if (!toldall)
        end.failure = "no child process";
    else if (stopped)
        end.failure = "stopped with " + statusof(status);
    else if (WIFSIGNALED(status)) {
        end.crash = statusof(status);
        end.failure = "crashed with " + end.crash;
    } else if (text.starts_with("="))
        end.answer = text.substr(1);
    else if (text.starts_with("!"))
        end.failure = "error: " + text.substr(1);
    else
        end.failure = "ended with " + statusof(status) + " without an answer";
    return end;
}

} // namespace

std::vector<childend> runaparttogether(const std::vector<apartjob> &jobs, unsigned seconds)
{
    std::vector<casekeeper> keepers(jobs.size());
    std::vector<childend> ends(jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i) {
        const std::string why = startcase(jobs[i].work, seconds, keepers[i]);
        if (!why.empty()) {
            ends[i].failure = why;
            keepers[i].waiting = false;
        }
    }
    for (;;) {
        std::vector<pollfd> waiting;
        for (const casekeeper &k : keepers)
            if (k.waiting)
                for (const channel &c : k.channels)
                    if (!c.ended)
                        waiting.push_back({c.fd, POLLIN, 0});
        if (std::none_of(keepers.begin(), keepers.end(), [](const casekeeper &k) { return k.waiting; }))
            break;
        // A tenth of a second at most, for the stops and the deadlines.
        if (poll(waiting.data(), waiting.size(), 100) < 0 && errno != EINTR)
            break;
        for (casekeeper &k : keepers)
            if (k.waiting)
                lookat(k);
    }
    for (size_t i = 0; i < jobs.size(); ++i)
        if (keepers[i].keeper > 0)
            ends[i] = finishcase(keepers[i], seconds);
    return ends;
}

childend runapart(const std::function<std::string()> &work, const std::vector<std::string> &selfarguments,
                  unsigned seconds)
{
    return runaparttogether({{work, selfarguments}}, seconds).front();
}

} // namespace qvcheck::sys
