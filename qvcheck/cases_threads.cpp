// SPDX-License-Identifier: GPL-3.0-or-later
// What the library promises of the threads around it: a caller's thread
// with a small stack may call, and a call that may start no thread of its
// own makes do with the calling one. Each case runs in a process of its
// own, so that one may give up root and lower its process limit for good.
#include "operations.h"

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
#include <pthread.h>
#include <sys/resource.h>
#endif

#include <cerrno>
#include <cstring>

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
}

} // namespace qvcheck
