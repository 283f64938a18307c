// SPDX-License-Identifier: GPL-3.0-or-later
// What qvcheck needs from the system: a library loaded by its path, the
// command line as UTF-8, the terminal, paths in UTF-16 as the library takes
// them, a file held by another process, and a case run in a process of its own.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvcheck::sys {

class loadedlibrary
{
public:
    virtual ~loadedlibrary() = default;
    // The address of an exported function, null when there is none.
    virtual void *symbol(const char *name) const = 0;
};

// Null with error set when the file cannot be loaded. Only ever in a child:
// a library that crashes or hangs as it loads takes only that child down.
// crashed tells a library that crashed as it initialised, which Windows
// reports as a load that failed.
std::unique_ptr<loadedlibrary> loadlibrary(const std::filesystem::path &file, std::string &error,
                                           bool &crashed);

// The arguments after the program's name, in UTF-8.
std::vector<std::string> arguments(int argc, char **argv);

bool outputisterminal();

#if defined(_WIN32)
constexpr bool posix = false;
#else
constexpr bool posix = true;
#endif
// The process's file mode creation mask (0 on Windows).
unsigned umaskbits();

// A path as the library's functions take it.
std::u16string utf16(const std::filesystem::path &path);

// The lock that the library's documentation names (flock, or an open
// without sharing on Windows), taken by another process and held until
// this object goes.
class foreignlock
{
public:
    explicit foreignlock(const std::filesystem::path &path);
    foreignlock(const foreignlock &) = delete;
    foreignlock &operator=(const foreignlock &) = delete;
    ~foreignlock();
    // Whether the other process got the lock.
    bool held() const { return got; }

private:
    bool got = false;
    struct child;
    std::unique_ptr<child> holder;
};

// The other process's side, when qvcheck runs itself for it: takes the lock
// on path, answers 1 or 0 on its output, and holds it until its input ends.
constexpr const char *holdlockoption = "--hold-lock";
int holdlock(const std::filesystem::path &path);

// Whether another process may open path for writing, sharing it with every
// other open: on Windows a file that a process holds without write sharing
// refuses it; on POSIX every file that may be written takes it.
bool othercanwrite(const std::filesystem::path &path);
// The other process's side on Windows, when qvcheck runs itself for it:
// exits with 0 when it opened path so, with 1 when not.
constexpr const char *openforwritingoption = "--open-for-writing";
int openforwriting(const std::filesystem::path &path);

// The file of the loaded library that holds function, empty when none does.
std::filesystem::path libraryholding(const void *function);

// Ends this process at once, as a kill from outside would, with nothing
// of it run on the way out.
[[noreturn]] void killself();

// How a case run in a process of its own ended.
struct childend
{
    // What the child answered, when it ended by itself after answering.
    std::optional<std::string> answer;
    // Otherwise why not: "crashed with signal 11 (SIGSEGV)", "no answer in 60 s",
    // "killed its parent process with signal 9 (SIGKILL)".
    std::string failure;
    // How it crashed, "signal 11 (SIGSEGV)", when it did; and whether it
    // was ended for running past its time.
    std::string crash = {};
    bool timedout = false;
    // What it wrote on its standard output and error (the first part of a
    // long text, with a note of how long it was).
    std::string output = {};
    std::string errors = {};
    // Processes it started that were still running when it had ended,
    // now ended too.
    unsigned leftrunning = 0;
};

// Runs a case apart, so that a crash or a hang in the library ends only that
// case; a child still running after seconds is ended, with every process
// that it started. On POSIX a forked child runs work and answers with what
// it returns; it runs in a session of its own, and its parent is a process
// between it and this one, so that a signal to its parent or its group
// reaches neither this process nor its report. Windows has no fork: qvcheck
// starts itself with selfarguments, in a job object, and that child answers
// through answer().
childend runapart(const std::function<std::string()> &work, const std::vector<std::string> &selfarguments,
                  unsigned seconds);
// Several cases apart at the same time, each as runapart runs one, all
// started from the calling thread: on POSIX a child forked while another
// thread of the parent holds a lock (the allocator's) would wait for it
// for ever. The ends come in the order of the jobs.
struct apartjob
{
    std::function<std::string()> work;
    std::vector<std::string> selfarguments;
};
std::vector<childend> runaparttogether(const std::vector<apartjob> &jobs, unsigned seconds);
// Whether runapart's child is a copy of this process, which inherits what
// the parent made before it.
bool childinherits();

// The process that owns the report, which never loads the library; a
// forked child leaves that part. False in every child that runapart starts.
void becomeorchestrator();
void leaveorchestration();
bool isorchestrator();

// What a child wrote on a pipe: all of an answer, the first part of an
// output, with a note of how long it was.
struct received
{
    explicit received(size_t limit) : limit(limit) {}
    void add(const char *bytes, size_t count);
    std::string shown() const;
    std::string text;
    size_t total = 0;
    size_t limit;
};
// Of a long output, this much is kept to be shown.
constexpr size_t outputkept = 4096;

// In the child that qvcheck started: a crash ends the process at once with
// its exception code, with no dialog and no debugger.
void becomechild();
void answer(const std::string &text);

} // namespace qvcheck::sys
