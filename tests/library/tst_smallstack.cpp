// SPDX-License-Identifier: GPL-3.0-or-later
// Every entry point called from a thread with a 32 KiB stack, as a host
// program's own worker may have: the library's stack wipe after the call
// must stay inside that stack.
#include "bytestream.h"
#include "fixture.h"
#include "qorvex.h"

#include <doctest/doctest.h>

#include <functional>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

using fixture::bytes;

namespace {

const char16_t password[] = u"small stack";
constexpr size_t stacksize = 32 << 10;

using vectorstream = qv::bytestream<bytes>;

// Runs call on a new thread with stacksize bytes of stack and returns its
// result; a wipe beyond that stack ends the process instead.
int64_t onsmallstack(const std::function<int64_t()> &call)
{
    struct job
    {
        const std::function<int64_t()> &call;
        int64_t result = -1;
    } work{call};
#ifdef _WIN32
    // Wine reserves a megabyte for any thread's stack, whatever it is asked
    // for: the thread takes all but stacksize of it before the call.
    const auto run = [](void *argument) -> DWORD {
        auto &w = *static_cast<job *>(argument);
        ULONG_PTR low = 0, high = 0;
        GetCurrentThreadStackLimits(&low, &high);
        const auto here = reinterpret_cast<ULONG_PTR>(__builtin_frame_address(0));
        if (here - low > stacksize) {
            auto *taken = static_cast<volatile char *>(__builtin_alloca(here - low - stacksize));
            taken[0] = 0;
        }
        w.result = w.call();
        return 0;
    };
    HANDLE thread = CreateThread(nullptr, stacksize, run, &work, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    REQUIRE(thread != nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
#else
    const auto run = [](void *argument) -> void * {
        auto &w = *static_cast<job *>(argument);
        w.result = w.call();
        return nullptr;
    };
    pthread_attr_t attributes;
    REQUIRE(pthread_attr_init(&attributes) == 0);
    REQUIRE(pthread_attr_setstacksize(&attributes, stacksize) == 0);
    pthread_t thread;
    REQUIRE(pthread_create(&thread, &attributes, run, &work) == 0);
    pthread_attr_destroy(&attributes);
    pthread_join(thread, nullptr);
#endif
    return work.result;
}

} // namespace

TEST_CASE("every entry point works on a thread with a 32 KiB stack")
{
    fixture::folder dir;
    const bytes content = fixture::pattern((3 << 20) + 5);
    fixture::writefile(dir / L"plain.bin", content);
    const auto plain = fixture::utf16(dir / L"plain.bin");
    const auto encoded = fixture::utf16(dir / L"plain.qv");
    const auto decoded = fixture::utf16(dir / L"decoded.bin");
    vectorstream streamin(content), streamencoded, streamout;
    qv_stream *in = &streamin, *enc = &streamencoded, *out = &streamout;
    bytes memoryencoded(content.size() + 1), memorydecoded(content.size() + 1);
    const auto length = static_cast<uint32_t>(content.size());
    bytes decodedfile;

    const struct
    {
        const char *name;
        std::function<int64_t()> call;
    } calls[] = {
        {"encodefile_qv", [&] { return encodefile_qv(plain.c_str(), encoded.c_str(), password, nullptr); }},
        {"decodefile_qv", [&] { return decodefile_qv(encoded.c_str(), decoded.c_str(), password, nullptr); }},
        {"encodeStream_qv", [&] { return encodeStream_qv(&in, &enc, password, nullptr); }},
        {"decodeStream_qv",
         [&] {
             streamencoded.position = 0;
             return decodeStream_qv(&enc, &out, password, nullptr);
         }},
        {"encodeMemory_qv",
         [&] { return encodeMemory_qv(content.data(), memoryencoded.data(), length, password, nullptr); }},
        {"decodeMemory_qv",
         [&] {
             return decodeMemory_qv(memoryencoded.data(), memorydecoded.data(), length, password, nullptr);
         }},
        {"deletefile_qv",
         [&] {
             decodedfile = fixture::readfile(dir / L"decoded.bin");
             return deletefile_qv(decoded.c_str(), nullptr);
         }},
    };
    for (const auto &c : calls) {
        CAPTURE(c.name);
        CHECK(onsmallstack(c.call) == QV_SUCCESS);
    }
    CHECK(decodedfile == content);
    CHECK_FALSE(std::filesystem::exists(dir / L"decoded.bin"));
    CHECK(streamout.bytes == content);
    memorydecoded.resize(content.size());
    CHECK(memorydecoded == content);
}
