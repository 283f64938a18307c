// SPDX-License-Identifier: GPL-3.0-or-later
// What a call leaves in the process: its threads within QORVEX_THREADS and
// gone once it returns, every report on the calling thread and none after
// the return, and the process's descriptors, mappings, heap, umask, working
// folder and signal dispositions as they were, after a batch of calls.
#include "operations.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qvcheck {

namespace {

namespace fs = std::filesystem;

// Threads are counted through /proc or a snapshot of Windows' threads;
// descriptors and mappings through /proc alone.
#if defined(__linux__)
constexpr bool countable = true, proc = true;
#elif defined(_WIN32)
constexpr bool countable = true, proc = false;
#else
constexpr bool countable = false, proc = false;
#endif
const char *nocounts = "threads are counted on Linux and Windows only";

// The entries of a folder of /proc/self.
size_t entriesof(const char *folder)
{
    std::error_code error;
    size_t n = 0;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        ++n;
    return n;
}

size_t threads()
{
#if defined(_WIN32)
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    size_t n = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (bool more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        n += entry.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
    return n;
#else
    return entriesof("/proc/self/task");
#endif
}

// A thread that has been joined may still be listed for a moment: the count
// is waited for, and the limit only ends the wait for one that never goes.
bool threadsbackto(size_t before)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (threads() > before) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// What the reports of one call saw. Static: a report that comes after the
// case has given its answer still finds it.
struct reportwatch
{
    std::thread::id caller;
    std::atomic<bool> returned{false};
    std::atomic<bool> late{false};
    std::atomic<bool> otherthread{false};
    std::atomic<size_t> calls{0};
    std::atomic<size_t> mostthreads{0};

    void start()
    {
        caller = std::this_thread::get_id();
        returned = late = otherthread = false;
        calls = mostthreads = 0;
    }
};
reportwatch watch;

void watched(uint64_t, uint64_t, qv_bool *cancel)
{
    if (watch.returned)
        watch.late = true;
    if (std::this_thread::get_id() != watch.caller)
        watch.otherthread = true;
    ++watch.calls;
    if (countable) {
        const size_t now = threads();
        size_t most = watch.mostthreads;
        while (now > most && !watch.mostthreads.compare_exchange_weak(most, now)) {
        }
    }
    *cancel = 0;
}

// One call of op on its sample, watched; the library's threads gone after it
// where they can be counted.
struct watchedcall
{
    int64_t rc = -1;
    size_t before = 0;
    bool threadsgone = true;
};

watchedcall callwatched(context &c, qv::entrypoint op, const bytes &input)
{
    watchedcall made;
    made.before = countable ? threads() : 0;
    watch.start();
    made.rc = invoke(c, op, input, watched).rc;
    watch.returned = true;
    made.threadsgone = !countable || threadsbackto(made.before);
    return made;
}

// QORVEX_THREADS set for as long as this lives.
class threadsetting
{
public:
    explicit threadsetting(unsigned count)
    {
        if (const char *was = std::getenv(name))
            kept = was;
        set(std::to_string(count).c_str());
    }
    threadsetting(const threadsetting &) = delete;
    threadsetting &operator=(const threadsetting &) = delete;
    ~threadsetting() { set(kept ? kept->c_str() : nullptr); }

private:
    static constexpr const char *name = "QORVEX_THREADS";
    std::optional<std::string> kept;
    static void set(const char *value)
    {
#if defined(_WIN32)
        _putenv_s(name, value ? value : "");
#else
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
#endif
    }
};

// Every operation on its sample under QORVEX_THREADS=limit: the threads seen
// in its reports are at most limit more than before it, and none is left
// after it. The variable is set in the case's process once the library is
// loaded; one that read it only while loading would see the core count.
observation threadlimit(context &c, unsigned limit)
{
    if (!countable)
        return {"", "", nocounts};
    const threadsetting setting(limit);
    std::string fault;
    size_t most = 0;
    for (const operationrow &row : operations()) {
        const watchedcall call = callwatched(c, row.op, samplefor(c, row.op));
        const size_t more = watch.mostthreads > call.before ? watch.mostthreads - call.before : 0;
        most = std::max(most, more);
        if (call.rc != QV_SUCCESS)
            fault = row.label + " gave " + code(call.rc);
        else if (more > limit)
            fault = row.label + ": " + std::to_string(more) + " threads more in a report";
        else if (!call.threadsgone)
            fault = row.label + ": a thread outlived the call";
        if (!fault.empty())
            break;
    }
    return {fault.empty() ? "0, within the limit in every report, none left after" : fault,
            "at most " + std::to_string(most) + " threads more than before, seen in a report", ""};
}

// Every report on the calling thread and none after the return, once the
// library's threads are gone.
observation reports(context &c, qv::entrypoint op)
{
    const watchedcall call = callwatched(c, op, samplefor(c, op));
    std::string got = code(call.rc);
    if (watch.calls == 0)
        got += ", no report";
    if (watch.otherthread)
        got += ", a report from another thread";
    if (watch.late)
        got += ", a report after the return";
    if (!call.threadsgone)
        got += ", a thread outlived the call";
    return {got == code(call.rc) ? got + ", every report on the calling thread, none after" : got,
            std::to_string(watch.calls) + " reports", ""};
}

// What a batch of calls must leave as it found, as text that tells where it
// differs. Heap and mappings may be set up by the first calls (libgcrypt's
// pool, the key derivation's memory kept for the next call): they are
// compared after a first round, and must not grow.
struct processstate
{
    size_t threads = 0;
    size_t descriptors = 0;
    size_t mappings = 0;
    std::string umask;
    std::string folder;
    std::string signals;
};

std::string umasktext()
{
#if defined(__linux__)
    // Read without setting it, as a library on another thread might.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0)
            return line.substr(line.find_first_not_of(" \t", 6));
#endif
    return sys::posix ? std::to_string(sys::umaskbits()) : "";
}

// Each signal's handler and flags, and the calling thread's mask.
std::string signaltext()
{
#if defined(_WIN32)
    return "";
#else
    std::string text;
    for (int number = 1; number < NSIG; ++number) {
        struct sigaction now
        {
        };
        if (sigaction(number, nullptr, &now) != 0)
            continue;
        const auto handler = reinterpret_cast<uintptr_t>(now.sa_handler);
        text +=
            std::to_string(number) + ":" + std::to_string(handler) + "/" + std::to_string(now.sa_flags) + " ";
    }
    sigset_t mask;
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    text += "blocked:";
    for (int number = 1; number < NSIG; ++number)
        if (sigismember(&mask, number) == 1)
            text += " " + std::to_string(number);
    return text;
#endif
}

processstate stateofprocess()
{
    processstate s;
    if (countable)
        s.threads = threads();
    if (proc) {
        s.descriptors = entriesof("/proc/self/fd");
        std::ifstream maps("/proc/self/maps");
        s.mappings = size_t(std::count(std::istreambuf_iterator<char>(maps), {}, '\n'));
    }
    s.umask = umasktext();
    std::error_code error;
    s.folder = fs::current_path(error).string();
    s.signals = signaltext();
    return s;
}

// The bytes the heap holds in use, 0 where the allocator does not tell.
size_t heapinuse()
{
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#else
    return 0;
#endif
}

void differs(std::string &text, const char *what, const std::string &before, const std::string &after)
{
    if (before != after)
        text += std::string(text.empty() ? "" : ", ") + what + " " + before + " to " + after;
}

// What the heap's use moves by without a leak: the calling thread's cache of
// freed blocks, which keeps up to seven of each size. Seen here: 1.5 KiB over
// eight rounds. A leak of 3 KiB a call fills it in one batch.
constexpr size_t heapnoise = 64 << 10;

const char *asbefore = "threads, descriptors, mappings, heap, umask, working folder and signals as before";

// Three rounds of the seven operations after one that sets up what the
// library keeps: nothing grows, and nothing that the process owns changes.
observation batch(context &c)
{
    constexpr int rounds = 3;
    // One thread of the library's own, so that its thread stacks and malloc
    // arenas, which glibc keeps for the next thread, are as many every call.
    const threadsetting setting(1);
#if defined(__GLIBC__)
    // And one arena for every thread: whether glibc makes a new one for a
    // thread rests on contention, that is on the machine's load, and a
    // build's own threads beside the library's would be counted or not.
    mallopt(M_ARENA_MAX, 1);
#endif
    const processstate first = stateofprocess();
    const auto round = [&c] {
        for (const operationrow &row : operations())
            if (const int64_t rc = invoke(c, row.op, samplefor(c, row.op), watched).rc)
                return row.label + " gave " + code(rc);
        return std::string();
    };
    if (std::string fault = round(); !fault.empty())
        return {fault, "", ""};
    if (countable)
        threadsbackto(first.threads);
    const processstate settled = stateofprocess();
    const size_t heapbefore = heapinuse();
    for (int i = 0; i < rounds; ++i)
        if (std::string fault = round(); !fault.empty())
            return {fault, "", ""};
    if (countable)
        threadsbackto(first.threads);
    const size_t heapafter = heapinuse();
    const processstate after = stateofprocess();

    std::string got;
    const auto number = [](size_t n) { return std::to_string(n); };
    differs(got, "threads", number(first.threads), number(after.threads));
    differs(got, "descriptors", number(settled.descriptors), number(after.descriptors));
    if (proc && !sanitized && after.mappings > settled.mappings)
        differs(got, "mappings", number(settled.mappings), number(after.mappings));
    if (!sanitized && heapafter > heapbefore + heapnoise)
        differs(got, "heap bytes", number(heapbefore), number(heapafter));
    differs(got, "umask", first.umask, after.umask);
    differs(got, "working folder", first.folder, after.folder);
    if (first.signals != after.signals)
        got += std::string(got.empty() ? "" : ", ") + "signal dispositions changed";
    const char *uncounted = !proc       ? "descriptors and mappings not counted without /proc"
                            : sanitized ? "heap and mappings not counted under AddressSanitizer"
                                        : "";
    return {got.empty() ? asbefore : got, uncounted, ""};
}

} // namespace

void addprocesscases(std::vector<testcase> &table)
{
    std::vector<std::string_view> all;
    for (const operationrow &row : operations())
        for (std::string_view name : row.needs)
            if (std::find(all.begin(), all.end(), name) == all.end())
                all.push_back(name);
    for (unsigned limit : {1u, 2u, 256u})
        table.push_back({"threads.limit." + std::to_string(limit),
                         "QORVEX_THREADS=" + std::to_string(limit) + ", every operation",
                         "0, within the limit in every report, none left after",
                         all,
                         "",
                         [limit](context &c) { return threadlimit(c, limit); },
                         {"threads.count", "threads.lifetime"}});
    for (const operationrow &row : operations()) {
        const qv::entrypoint op = row.op;
        table.push_back({"reports." + row.id,
                         "reports' thread and end, " + row.label,
                         "0, every report on the calling thread, none after",
                         row.needs,
                         "",
                         [op](context &c) { return reports(c, op); },
                         {"progress.thread", "call.synchronous", "threads.lifetime"}});
    }
    table.push_back({"process.batch",
                     "what a batch of calls leaves in the process",
                     asbefore,
                     all,
                     "",
                     batch,
                     {"process.untouched", "threads.lifetime"}});
}

} // namespace qvcheck
