// SPDX-License-Identifier: GPL-3.0-or-later
// The threads a call starts: no more than QORVEX_THREADS, as counted in
// /proc/self/task from inside the progress callback, and none at all where
// the process may start no thread.
#include "support.h"

#include <doctest/doctest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>

using namespace support;

namespace {

int threadsnow()
{
    return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                          std::filesystem::directory_iterator()));
}

// The most threads the process had at any report of the running call.
int mostthreads = 0;

void countthreads(uint64_t, uint64_t, qv_bool *)
{
    mostthreads = std::max(mostthreads, threadsnow());
}

// The verdicts of the child that may start no thread.
enum childverdict
{
    childpassed = 0,
    childcallfailed = 1,
    childwrongoutput = 2,
    childcouldstart = 3,
    childsetup = 4
};

// With RLIMIT_NPROC 1 and a user with no other process, every clone
// fails: root itself is never held to the limit, so the child runs as
// nobody there.
bool forbidthreads()
{
    const rlimit one{1, 1};
    return ::setrlimit(RLIMIT_NPROC, &one) == 0;
}

bool threadstarts()
{
    try {
        std::thread([] {}).join();
        return true;
    } catch (const std::system_error &) {
        return false;
    }
}

// The child's verdict on one call, with the call's name on standard error
// when it failed.
bool succeeded(const char *name, int rc)
{
    if (rc != QV_SUCCESS)
        std::fprintf(stderr, "%s gave %d without threads\n", name, rc);
    return rc == QV_SUCCESS;
}

// Each kind of call once, in a process that may start no thread.
int runwithoutthreads(const std::filesystem::path &dir)
{
    if (!forbidthreads())
        return childsetup;
    if (threadstarts())
        return childcouldstart;
    const auto plain = dir / "plain.bin", encoded = dir / "plain.qv", decoded = dir / "decoded.bin";
    if (!succeeded("encodefile_qv", runfile(encoding, plain, encoded)) ||
        !succeeded("decodefile_qv", runfile(decoding, encoded, decoded)))
        return childcallfailed;
    if (fixture::readfile(decoded) != fixture::readfile(plain))
        return childwrongoutput;
    const bytes content = fixture::pattern(100000);
    memorystream in(content), middle, out;
    qv_stream *input = &in, *between = &middle, *output = &out;
    if (!succeeded("encodeStream_qv", encodeStream_qv(&input, &between, filepassword.c_str(), nullptr)))
        return childcallfailed;
    middle.position = 0;
    if (!succeeded("decodeStream_qv", decodeStream_qv(&between, &output, filepassword.c_str(), nullptr)))
        return childcallfailed;
    bytes memory(content.size(), 0);
    const auto length = static_cast<uint32_t>(content.size());
    if (!succeeded("encodeMemory_qv",
                   encodeMemory_qv(content.data(), memory.data(), length, filepassword.c_str(), nullptr)))
        return childcallfailed;
    if (out.bytes != content || memory == content)
        return childwrongoutput;
    return succeeded("deletefile_qv", runfile(deleting, decoded, std::filesystem::path())) ? childpassed
                                                                                           : childcallfailed;
}

} // namespace

// QORVEX_THREADS for one case, unset again at its end.
class threadlimit
{
public:
    explicit threadlimit(int limit) { ::setenv("QORVEX_THREADS", std::to_string(limit).c_str(), 1); }
    threadlimit(const threadlimit &) = delete;
    threadlimit &operator=(const threadlimit &) = delete;
    ~threadlimit() { ::unsetenv("QORVEX_THREADS"); }
};

// Large enough for the writes to go to the device in batches while the
// call runs.
TEST_CASE("calls stay within the limit")
{
    for (const int limit : {1, 2, 4})
        for (const int op : {encoding, decoding}) {
            CAPTURE(op == encoding ? "encode" : "decode");
            CAPTURE(limit);
            const fixture::folder dir;
            const auto plain = dir / L"plain.bin", encoded = dir / L"plain.qv";
            fixture::writefile(plain, fixture::pattern(40 << 20));
            if (op == decoding)
                CHECK(runfile(encoding, plain, encoded) == QV_SUCCESS);
            const threadlimit limited(limit);
            const int before = threadsnow();
            mostthreads = 0;
            const auto output = dir / L"output";
            CHECK(runfile(op, op == encoding ? plain : encoded, output, countthreads) == QV_SUCCESS);
            const int beside = mostthreads - before;
            CAPTURE(beside);
            CHECK(beside <= limit);
            CHECK(beside >= 1);
            if (op == decoding)
                CHECK(fixture::readfile(output) == fixture::readfile(plain));
        }
}

TEST_CASE("calls succeed without any thread")
{
    using std::filesystem::perms;
    const fixture::folder dir;
    // The child's user may work in this folder alone.
    std::filesystem::permissions(dir.path(), perms::owner_all | perms::others_all);
    fixture::writefile(dir / L"plain.bin", fixture::pattern((20 << 20) + 3));
    std::filesystem::permissions(dir / L"plain.bin", perms::owner_read | perms::others_read);
    const int verdict = inchild([&] { return runwithoutthreads(dir.path()); }, ::geteuid() == 0);
    CHECK_MESSAGE(verdict != -1, "the child could not become nobody");
    CHECK(verdict == int(childpassed));
}
