// SPDX-License-Identifier: GPL-3.0-or-later
// What the library promises of the threads around it: a caller's thread
// with a small stack may call, and a call that may start no thread of its
// own makes do with the calling one; a file call cancelled past 64 MiB of
// output returns once its temporary has lost its name, and the thread that
// closes it calls no callback and keeps the library loaded. Each case runs
// in a process of its own, so that one may give up root and lower its
// process limit for good, or unload the library.
#include "operations.h"

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
#include <dlfcn.h>
#include <pthread.h>
#include <sys/resource.h>
#endif

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

namespace qvcheck {

namespace {

const char *everycallwent = "every call succeeded and round-tripped";

// Each pair's round trip and the delete of the decoded file, on an input of
// a few chunks so that a library that spreads its work has some to spread.
// What went wrong first, or everycallwent.
std::string everycall(context &c)
{
    const bytes plain = content(3 * chunk + 5, 41);
    writefile(c.file("plain"), plain);
    const auto source = sys::utf16(c.file("plain")), encoded = sys::utf16(c.file("encoded")),
               decoded = sys::utf16(c.file("decoded"));
    const char16_t *password = c.password.c_str();
    if (const int32_t rc = c.qv.encodefile_qv(source.c_str(), encoded.c_str(), password, nullptr); rc != 0)
        return "encode file: " + code(rc);
    if (const int32_t rc = c.qv.decodefile_qv(encoded.c_str(), decoded.c_str(), password, nullptr); rc != 0)
        return "decode file: " + code(rc);
    if (const bytes back = readfile(c.file("decoded")); back != plain)
        return "decode file: " + compared(back, plain);
    if (const uint32_t rc = c.qv.deletefile_qv(decoded.c_str(), nullptr); rc != 0)
        return "delete file: " + code(rc);
    if (std::filesystem::exists(c.file("decoded")))
        return "delete file: the file is still there";

    memorystream in(plain), out;
    qv_stream *input = &in, *output = &out;
    if (const int32_t rc = c.qv.encodeStream_qv(&input, &output, password, nullptr); rc != 0)
        return "encode stream: " + code(rc);
    memorystream back(out.bytes), result;
    qv_stream *encodedin = &back, *decodedout = &result;
    if (const int32_t rc = c.qv.decodeStream_qv(&encodedin, &decodedout, password, nullptr); rc != 0)
        return "decode stream: " + code(rc);
    if (result.bytes != plain)
        return "decode stream: " + compared(result.bytes, plain);

    const bytes small = content(1000, 42);
    bytes memoryin = small, memoryout(small.size() + 1), memoryback(small.size() + 1);
    const auto length = uint32_t(small.size());
    if (const int32_t rc = c.qv.encodeMemory_qv(memoryin.data(), memoryout.data(), length, password, nullptr);
        rc != 0)
        return "encode memory: " + code(rc);
    if (const int32_t rc =
            c.qv.decodeMemory_qv(memoryout.data(), memoryback.data(), length, password, nullptr);
        rc != 0)
        return "decode memory: " + code(rc);
    memoryback.pop_back();
    if (memoryback != small)
        return "decode memory: " + compared(memoryback, small);
    return everycallwent;
}

constexpr size_t smallstack = 32 * 1024;

struct job
{
    context &c;
    std::string got;
};

#if defined(_WIN32)
unsigned __stdcall runjob(void *p)
{
    auto &j = *static_cast<job *>(p);
    j.got = everycall(j.c);
    return 0;
}

// The stack's reserve is what the thread may grow to.
observation onsmallstack(context &c)
{
    job j{c, ""};
    const auto thread = reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, smallstack, runjob, &j, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (thread == nullptr)
        return {"", "", "no thread with a 32 KiB stack: " + std::string(std::strerror(errno))};
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return {j.got, "", ""};
}
#else
void *runjob(void *p)
{
    auto &j = *static_cast<job *>(p);
    j.got = everycall(j.c);
    return nullptr;
}

observation onsmallstack(context &c)
{
    job j{c, ""};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_t thread;
    int error = pthread_attr_setstacksize(&attributes, smallstack);
    if (error == 0)
        error = pthread_create(&thread, &attributes, runjob, &j);
    pthread_attr_destroy(&attributes);
    if (error != 0)
        return {"", "", "no thread with a 32 KiB stack: " + std::string(std::strerror(error))};
    pthread_join(thread, nullptr);
    return {j.got, "", ""};
}
#endif

// No new thread in the process at all: a process limit of 0 for a user the
// limit binds (root's is not enforced).
observation nothread(context &c)
{
#if defined(__linux__)
    if (const std::string why = unprivileged(c); !why.empty())
        return {"", "", why};
    const rlimit none{0, 0};
    if (setrlimit(RLIMIT_NPROC, &none) != 0)
        return {"", "", "cannot lower the process limit: " + std::string(std::strerror(errno))};
    pthread_t thread;
    if (pthread_create(
            &thread, nullptr, [](void *) -> void * { return nullptr; }, nullptr) == 0) {
        pthread_join(thread, nullptr);
        return {"", "", "a thread still starts under a process limit of 0"};
    }
    return {everycall(c), "", ""};
#else
    (void)c;
    return {"", "", "qvcheck limits the threads on Linux only"};
#endif
}

#if defined(__linux__)
// The output the header counts from, and a chunk more, so that the cancel
// comes once the library has written 64 MiB whatever its chunks.
constexpr uint64_t cancelfrom = (64 << 20) + chunk;

std::atomic<bool> returned{false};
std::atomic<unsigned> callsafterreturn{0};

void cancelpast(uint64_t done, uint64_t, qv_bool *cancel)
{
    if (returned)
        ++callsafterreturn;
    if (done >= cancelfrom)
        *cancel = 1;
}

size_t threadsnow()
{
    size_t n = 0;
    for ([[maybe_unused]] const auto &task : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

// An encode of 64 MiB and 8 more, cancelled past 64 MiB of its output:
// what the folder held right after the return, then once the threads the
// call left have ended, whether any called back meanwhile. The case's time
// limit ends a thread that never does.
std::string cancelledlate(context &c)
{
    {
        std::ofstream plain(c.file("plain"), std::ios::binary);
        contentstream stream(43);
        bytes piece(chunk);
        for (int i = 0; i < 72; ++i) {
            stream.fill(piece.data(), piece.size());
            plain.write(reinterpret_cast<const char *>(piece.data()), std::streamsize(piece.size()));
        }
    }
    const auto source = sys::utf16(c.file("plain")), destination = sys::utf16(c.file("encoded"));
    const auto before = entries(c.folder);
    const size_t threads = threadsnow();
    const int32_t rc =
        c.qv.encodefile_qv(source.c_str(), destination.c_str(), c.password.c_str(), cancelpast);
    const auto after = entries(c.folder);
    returned = true;
    while (threadsnow() > threads)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return code(rc) + (after == before ? ", nothing new" : ", left " + joined(after)) +
           (callsafterreturn == 0 ? ", no callback after the return"
                                  : ", " + std::to_string(callsafterreturn) + " callbacks after the return");
}

// Whether file is mapped in this process.
bool mapped(const std::string &file)
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.size() > file.size() && line.compare(line.size() - file.size(), file.size(), file) == 0)
            return true;
    return false;
}
#endif

const char *closedlate = "1223, nothing new, no callback after the return";

observation closer(context &c)
{
#if defined(__linux__)
    return {cancelledlate(c), "", ""};
#else
    (void)c;
    return {"", "", "the thread that closes a temporary is Linux's and other POSIX systems'"};
#endif
}

// Both references to the library dropped, the run's loader's and one of
// the case's own: only the library itself may keep it.
observation staysloaded(context &c)
{
#if defined(__linux__)
    const std::string call = cancelledlate(c);
    if (call != closedlate)
        return {call, "", ""};
    Dl_info module;
    if (dladdr(reinterpret_cast<const void *>(c.qv.encodefile_qv), &module) == 0 || !module.dli_fname)
        return {"", "", "the loader does not tell which file holds the library"};
    const std::string file = std::filesystem::canonical(module.dli_fname).string();
    void *handle = dlopen(module.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return {"not loaded before the unload", "", ""};
    dlclose(handle);
    dlclose(handle);
    return {mapped(file) ? "still mapped after dlclose" : "unmapped by dlclose", "", ""};
#else
    (void)c;
    return {"", "", "the thread that closes a temporary is Linux's and other POSIX systems'"};
#endif
}

std::vector<std::string_view> allentrypoints()
{
    std::vector<std::string_view> names;
    for (const qv::entrypointinfo &info : qv::entrypoints)
        names.push_back(info.name);
    return names;
}

} // namespace

void addthreadcases(std::vector<testcase> &table)
{
    table.push_back({"smallstack.everycall",
                     "every entry point on a thread with a 32 KiB stack",
                     everycallwent,
                     allentrypoints(),
                     "",
                     onsmallstack,
                     {"memory.smallstack"}});
    table.push_back({"nothread.everycall",
                     "every entry point where no thread may start",
                     everycallwent,
                     allentrypoints(),
                     "",
                     nothread,
                     {"threads.fewer"}});
    const std::vector<std::string_view> encodefile{qv::infoof(qv::entrypoint::encodefile_qv).name};
    table.push_back({"closer.encodefile",
                     "encode file cancelled past 64 MiB of output",
                     closedlate,
                     encodefile,
                     "",
                     closer,
                     {"threads.closer"}});
    table.push_back({"closer.staysloaded",
                     "library unloaded after a cancel past 64 MiB of output",
                     "still mapped after dlclose",
                     encodefile,
                     "",
                     staysloaded,
                     {"threads.staysloaded"}});
}

} // namespace qvcheck
