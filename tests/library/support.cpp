// SPDX-License-Identifier: GPL-3.0-or-later
#include "support.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace support {

namespace {

// Depends on the template's parameter, so the assertion below fails only when that overload is
// chosen, not whenever this file is compiled.
template <class> constexpr bool noshape = false;

// One overload a shape of the entry points; an exact one wins over this.
template <class Function> int invoke(Function, callinputs &)
{
    static_assert(noshape<Function>,
                  "a shape of qorvexentrypoints.h with no overload of invoke in tests/library/support.cpp");
    return 0;
}
int invoke(int32_t (*function)(const char16_t *, const char16_t *, const char16_t *, qv_progress),
           callinputs &c)
{
    return function(c.source.c_str(), c.destination.c_str(), c.password.c_str(), c.callback);
}
int invoke(uint32_t (*function)(const char16_t *, qv_progress), callinputs &c)
{
    return static_cast<int>(function(c.source.c_str(), c.callback));
}
int invoke(int32_t (*function)(qv_stream **, qv_stream **, const char16_t *, qv_progress), callinputs &c)
{
    // The entry point gets the addresses of the pointers in c itself, so a change it made to them
    // would show in the caller's inputs.
    return function(&c.input, &c.output, c.password.c_str(), c.callback);
}
int invoke(int32_t (*function)(const uint8_t *, uint8_t *, uint32_t, const char16_t *, qv_progress),
           callinputs &c)
{
    return function(c.in, c.out, c.length, c.password.c_str(), c.callback);
}

} // namespace

int call(qv::entrypoint which, callinputs &inputs)
{
    switch (which) {
// Each entry point in the list becomes one case, and the type of &name picks the overload of
// invoke at compile time. A new entry point of a known shape needs no change here.
#define SUPPORT_CALL(name, ...)                                                                              \
    case qv::entrypoint::name:                                                                               \
        return invoke(&name, inputs);
        QORVEX_ENTRYPOINTS(SUPPORT_CALL)
#undef SUPPORT_CALL
    }
    // Reached only by a value that names no entry point, which runfile's cast from int can
    // produce.
    return -1;
}

int runfile(int op, const std::u16string &source, const std::u16string &destination, qv_progress callback)
{
    callinputs inputs{
        .source = source, .destination = destination, .password = filepassword, .callback = callback};
    return call(static_cast<qv::entrypoint>(op), inputs);
}

int runfile(int op, const std::filesystem::path &source, const std::filesystem::path &destination,
            qv_progress callback)
{
    return runfile(op, fixture::utf16(source), fixture::utf16(destination), callback);
}

bytes encodedform(const bytes &plain, const std::u16string &password)
{
    memorystream in(plain), out;
    qv_stream *inp = &in, *outp = &out;
    // An empty result means that the encoding failed.
    if (encodeStream_qv(&inp, &outp, password.c_str(), nullptr) != QV_SUCCESS)
        return {};
    return out.bytes;
}

bool startswith(const bytes &whole, const bytes &start)
{
    // The size test comes first, as std::equal would otherwise read past the end of a shorter
    // whole. An empty start matches anything.
    return whole.size() >= start.size() && std::equal(start.begin(), start.end(), whole.begin());
}

bytes text(const char *characters)
{
    return bytes(characters, characters + std::strlen(characters));
}

bytes piece(const bytes &whole, int64_t at, int64_t count)
{
    const auto from = whole.begin() + at;
    // With at 2 and count 3 this gives bytes 2, 3 and 4. Nothing is clamped: at, and at + count,
    // must lie within whole.
    return bytes(from, count < 0 ? whole.end() : from + count);
}

bytes joined(std::initializer_list<bytes> pieces)
{
    bytes all;
    for (const bytes &each : pieces)
        all.insert(all.end(), each.begin(), each.end());
    return all;
}

namespace {
// A qv_progress carries no pointer of the caller's, so the callback finds its log here.
progresslog *current = nullptr;
} // namespace

qv_progress progresslog::callback()
{
    // The latest call of callback() wins, and the log must outlive the library call that reports
    // to it.
    current = this;
    return [](uint64_t done, uint64_t total, qv_bool *cancel) {
        progresslog &log = *current;
        // Recorded before the hooks run, so cancelwhen already sees this report in calls: a rule
        // of calls.size() == 2 cancels at the second one.
        log.calls.push_back({done, total});
        if (log.during)
            log.during();
        if (log.delay.count() > 0)
            std::this_thread::sleep_for(log.delay);
        *cancel = log.cancelwhen && log.cancelwhen(log, done, total) ? 1 : 0;
    };
}

std::string progresslog::wellformed(uint64_t total) const
{
    using std::to_string;
    if (calls.empty())
        return "no calls";
    if (calls.front().done != 0)
        return "first done " + to_string(calls.front().done);
    if (calls.back().done != total)
        return "last done " + to_string(calls.back().done) + " of " + to_string(total);
    // Equal neighbours pass, a step back doesn't: with a total of 100, done values of 0, 50, 40,
    // 100 give "call 2 went back".
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].total != total)
            return "call " + to_string(i) + " total " + to_string(calls[i].total);
        if (calls[i].done > total)
            return "call " + to_string(i) + " done " + to_string(calls[i].done) + " past the total";
        if (i > 0 && calls[i].done < calls[i - 1].done)
            return "call " + to_string(i) + " went back";
    }
    return {};
}

foreignlock::foreignlock(const std::filesystem::path &path) : testing::foreignlock(path.string()) {}

bool lockable(const std::filesystem::path &path)
{
    // A flock belongs to the open file description, so this fresh open also meets a lock that this
    // process holds through another descriptor.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // LOCK_NB makes a held lock an immediate failure instead of a wait.
    const bool ok = flock(fd, LOCK_EX | LOCK_NB) == 0;
    // Closing the only descriptor also drops the lock, so the probe leaves nothing locked.
    close(fd);
    return ok;
}

int inchild(const std::function<int()> &work, bool asnobody)
{
    int result[2];
    if (pipe(result) != 0)
        return -1;
    const pid_t child = fork();
    // The groups go first and the user last, because after setresuid the process no longer has the
    // right to change its groups.
    if (child == 0) {
        close(result[0]);
        int code = -1;
        // The change of user makes /proc/self root's, and the library links
        // its unnamed temporaries through it.
        if (!asnobody || (setgroups(0, nullptr) == 0 && setresgid(nobody, nobody, nobody) == 0 &&
                          setresuid(nobody, nobody, nobody) == 0 && prctl(PR_SET_DUMPABLE, 1) == 0))
            code = work();
        (void)!write(result[1], &code, sizeof code);
        // _exit skips the exit handlers and the stdio buffers copied from the parent, which would
        // otherwise run or be flushed a second time.
        _exit(0);
    }
    // With the parent's write end closed, a child that dies without writing gives read an end of
    // file; left open, it would block the read for good.
    close(result[1]);
    int code = -1;
    if (child < 0 || read(result[0], &code, sizeof code) != sizeof code)
        code = -1;
    close(result[0]);
    // Reaps the child so that no zombie stays; its exit status is ignored, as the result came
    // through the pipe.
    if (child > 0)
        waitpid(child, nullptr, 0);
    return code;
}

} // namespace support
