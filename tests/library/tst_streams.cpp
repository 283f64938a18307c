// SPDX-License-Identifier: GPL-3.0-or-later
// The stream pair against the caller's stream: where the positions stand,
// what a failing stream gives, and which arguments are refused.
#include "support.h"

#include <doctest/doctest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

using namespace support;

namespace {

// Drives the stream calls with in-memory streams whose positions, callbacks and failures each test
// sets for itself. The helpers encode() and decode() wrap the two calls and return their result
// code. initTestCase() encodes the shared plain bytes once, and the tests that decode start from
// that copy. Further tests pass missing arguments to the stream calls and the other entry points,
// and one runs an encode in a child process that is short of memory.
const std::u16string password = u"pass";

// The call wants the address of a stream pointer, so local pointers stand in between. No progress
// callback is given; the tests here look at results and stream contents.
int encode(memorystream &in, memorystream &out)
{
    qv_stream *inp = &in, *outp = &out;
    return encodeStream_qv(&inp, &outp, password.c_str(), nullptr);
}

int decode(memorystream &in, memorystream &out)
{
    qv_stream *inp = &in, *outp = &out;
    return decodeStream_qv(&inp, &outp, password.c_str(), nullptr);
}

// A stream whose second read or write answers one byte more than it was
// asked for, as a broken caller's stream might; it counts the calls that
// come after that answer, which would work past the library's buffer.
struct overlongstream : memorystream
{
    explicit overlongstream(support::bytes initial = {}) : memorystream(std::move(initial))
    {
        inner = {read, write};
        read = [](qv_stream *s, void *buffer, int64_t count) {
            auto &self = *static_cast<overlongstream *>(s);
            return self.answer(self.inner.read(s, buffer, count), count);
        };
        write = [](qv_stream *s, const void *buffer, int64_t count) {
            auto &self = *static_cast<overlongstream *>(s);
            return self.answer(self.inner.write(s, buffer, count), count);
        };
    }

    int64_t answer(int64_t done, int64_t asked)
    {
        if (overlong)
            ++after;
        if (++calls < 2 || done != asked)
            return done;
        overlong = true;
        return asked + 1;
    }

    struct
    {
        int64_t (*read)(qv_stream *, void *, int64_t);
        int64_t (*write)(qv_stream *, const void *, int64_t);
    } inner{};
    int calls = 0;
    bool overlong = false;
    int after = 0;
};

const bytes &plain()
{
    static const bytes made = fixture::pattern(chunk + 99);
    return made;
}

const bytes &encoded()
{
    static const bytes made = encodedform(plain(), password);
    return made;
}

} // namespace

// The whole input counts wherever its position stands; the output goes
// where the output's position stands, after what it held before.
TEST_CASE("positions")
{
    const struct
    {
        const char *name;
        int64_t inposition, outposition;
    } cases[] = {
        {"input at its start", 0, 0}, {"input in its middle", 500, 0}, {"input at its end", -1, 0},
        {"output at its end", 0, 3},  {"output in its middle", 0, 1},
    };
    for (const bool decoding : {false, true})
        for (const auto &c : cases) {
            CAPTURE(decoding ? "decode" : "encode");
            CAPTURE(c.name);
            memorystream in(decoding ? encoded() : plain()), out(text("abc"));
            in.position = c.inposition < 0 ? int64_t(in.bytes.size()) : c.inposition;
            out.position = c.outposition;
            CHECK((decoding ? decode(in, out) : encode(in, out)) == 0);
            CHECK(out.position == int64_t(out.bytes.size()));
            const bytes before = piece(text("abc"), 0, c.outposition);
            CHECK(startswith(out.bytes, before));
            const bytes result = piece(out.bytes, c.outposition);
            if (decoding) {
                CHECK(result == plain());
            } else {
                memorystream again(result), back;
                CHECK(decode(again, back) == 0);
                CHECK(back.bytes == plain());
            }
        }
}

TEST_CASE("failing streams")
{
    const struct
    {
        const char *name;
        std::string failing;
        int result;
    } cases[] = {
        {"read", "read", QV_ACCESS_DENIED},
        {"write", "write", QV_DISK_FULL},
        {"size", "size", QV_ACCESS_DENIED},
        {"seek", "seek", QV_ACCESS_DENIED},
        {"shorter than its size", "short", QV_ACCESS_DENIED},
    };
    for (const bool decoding : {false, true})
        for (const auto &c : cases) {
            CAPTURE(decoding ? "decode" : "encode");
            CAPTURE(c.name);
            memorystream in(decoding ? encoded() : plain()), out;
            in.failread = c.failing == "read";
            out.failwrite = c.failing == "write";
            if (c.failing == "size")
                in.size = [](qv_stream *) -> int64_t { return -1; };
            if (c.failing == "seek")
                in.seek = [](qv_stream *, int64_t, int) -> int64_t { return -1; };
            if (c.failing == "short")
                in.size = [](qv_stream *s) -> int64_t {
                    return int64_t(static_cast<memorystream *>(s)->bytes.size()) + 1;
                };
            CHECK((decoding ? decode(in, out) : encode(in, out)) == c.result);
            if (decoding)
                CHECK(out.bytes.size() == 0);
        }
}

// More than was asked for is as bad as a failure: the call stops at
// that answer with the code of a failing stream, and a decode whose
// input said so has written nothing.
TEST_CASE("an overlong answer")
{
    for (const bool decoding : {false, true})
        for (const bool reading : {true, false}) {
            CAPTURE(decoding ? "decode" : "encode");
            CAPTURE(reading ? "read" : "write");
            const int result = reading ? QV_ACCESS_DENIED : QV_DISK_FULL;
            const bytes &input = decoding ? encoded() : plain();
            overlongstream overlongin(input), overlongout;
            memorystream in(input), out;
            qv_stream *inp = reading ? static_cast<qv_stream *>(&overlongin) : &in;
            qv_stream *outp = reading ? static_cast<qv_stream *>(&out) : &overlongout;
            const overlongstream &broken = reading ? overlongin : overlongout;
            const auto call = decoding ? decodeStream_qv : encodeStream_qv;
            CHECK(call(&inp, &outp, password.c_str(), nullptr) == result);
            CHECK(broken.overlong);
            CHECK(broken.after == 0);
            if (decoding && reading)
                CHECK(out.bytes.size() == 0);
        }
}

TEST_CASE("refused arguments")
{
    for (const std::string what :
         {"null input", "null output", "null input stream", "null output stream", "same stream", "no read",
          "no seek", "no size", "no write", "null password"}) {
        CAPTURE(what);
        memorystream in(plain()), out;
        qv_stream *inp = &in, *outp = &out;
        qv_stream **input = &inp, **output = &outp;
        const char16_t *pw = password.c_str();
        if (what == "null input")
            input = nullptr;
        if (what == "null output")
            output = nullptr;
        if (what == "null input stream")
            inp = nullptr;
        if (what == "null output stream")
            outp = nullptr;
        if (what == "same stream")
            outp = &in;
        if (what == "no read")
            in.read = nullptr;
        if (what == "no seek")
            in.seek = nullptr;
        if (what == "no size")
            in.size = nullptr;
        if (what == "no write")
            out.write = nullptr;
        if (what == "null password")
            pw = nullptr;
        CHECK(encodeStream_qv(input, output, pw, nullptr) == QV_INVALID_PARAMETER);
        CHECK(decodeStream_qv(input, output, pw, nullptr) == QV_INVALID_PARAMETER);
        CHECK(in.bytes == plain());
        CHECK(out.bytes.size() == 0);
    }
}

// The key derivation alone needs 64 MiB: with less address space than
// that left, the call says so instead of failing in some other way. The
// library keeps the last derivation's memory for the next one: a small
// derivation first (a known-answer file of 8 KiB) lets the 64 MiB go.
TEST_CASE("out of memory"
#if defined(__SANITIZE_ADDRESS__)
          // The address sanitizer reserves more address space than the limit leaves.
          * doctest::skip()
#endif
)
{
    memorystream in(plain()), out;
    const pid_t child = fork();
    if (child == 0) {
        const std::filesystem::path small = QORVEX_VECTORS "/file-8k1p1l-1.qv";
        if (!std::filesystem::exists(small))
            _exit(100);
        memorystream encoded(fixture::readfile(small)), decoded;
        qv_stream *inp = &encoded, *outp = &decoded;
        if (decodeStream_qv(&inp, &outp, u"known answer", nullptr) != QV_SUCCESS)
            _exit(101);
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlimit limit{rlim_t(pages) * sysconf(_SC_PAGESIZE) + (32 << 20), RLIM_INFINITY};
        setrlimit(RLIMIT_AS, &limit);
        _exit(encode(in, out));
    }
    int status = 0;
    REQUIRE(waitpid(child, &status, 0) == child);
    REQUIRE(WIFEXITED(status));
    CHECK(WEXITSTATUS(status) == QV_NOT_ENOUGH_MEMORY);
}

// The other entry points refuse null pointers too, whatever else they get.
TEST_CASE("null pointers")
{
    const char16_t *name = u"none";
    const char16_t *pw = password.c_str();
    uint8_t buffer[2] = {};
    CHECK(encodefile_qv(nullptr, name, pw, nullptr) == QV_INVALID_PARAMETER);
    CHECK(encodefile_qv(name, nullptr, pw, nullptr) == QV_INVALID_PARAMETER);
    CHECK(encodefile_qv(name, name, nullptr, nullptr) == QV_INVALID_PARAMETER);
    CHECK(decodefile_qv(nullptr, name, pw, nullptr) == QV_INVALID_PARAMETER);
    CHECK(decodefile_qv(name, nullptr, pw, nullptr) == QV_INVALID_PARAMETER);
    CHECK(decodefile_qv(name, name, nullptr, nullptr) == QV_INVALID_PARAMETER);
    CHECK(deletefile_qv(nullptr, nullptr) == uint32_t(QV_INVALID_PARAMETER));
    for (auto transform : {encodeMemory_qv, decodeMemory_qv}) {
        CHECK(transform(nullptr, buffer, 1, pw, nullptr) == QV_INVALID_PARAMETER);
        CHECK(transform(buffer, nullptr, 1, pw, nullptr) == QV_INVALID_PARAMETER);
        CHECK(transform(buffer, buffer, 1, nullptr, nullptr) == QV_INVALID_PARAMETER);
        CHECK(transform(nullptr, nullptr, 0, pw, nullptr) == QV_INVALID_PARAMETER);
    }
}
