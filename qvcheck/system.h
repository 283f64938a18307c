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

// Null with error set when the file cannot be loaded.
std::unique_ptr<loadedlibrary> loadlibrary(const std::filesystem::path &file, std::string &error);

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

// How a case run in a process of its own ended.
struct childend
{
    // What the child answered, when it ended by itself after answering.
    std::optional<std::string> answer;
    // Otherwise why not: "crashed with signal 11 (SIGSEGV)", "no answer in 60 s".
    std::string failure;
};

// Runs a case apart, so that a crash or a hang in the library ends only that
// case; a child still running after seconds is ended. On POSIX a forked child
// runs work and answers with what it returns. Windows has no fork: qvcheck
// starts itself with selfarguments, and that child answers through answer().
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

// In the child that qvcheck started: a crash ends the process at once with
// its exception code, with no dialog and no debugger.
void becomechild();
void answer(const std::string &text);

} // namespace qvcheck::sys
