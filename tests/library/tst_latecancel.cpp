// SPDX-License-Identifier: GPL-3.0-or-later
// A late cancel of a large encode or decode: the call answers QV_CANCELLED
// with nothing left in the folder and no report after the cancelling one,
// while a thread of the library's own frees the part-written output. That
// thread closes it and ends, and a library that started one stays loaded
// after dlclose.
// The library is loaded by hand, as a program that unloads it would.
#include "fixture.h"
#include "qorvex.h"

#include <doctest/doctest.h>

#include <dlfcn.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using filecall = int32_t (*)(const char16_t *, const char16_t *, const char16_t *, qv_progress);

// More than the library leaves to its own thread once three quarters are
// written.
constexpr size_t largesize = 96 << 20;

struct report
{
    uint64_t done, total;
};
std::vector<report> s_reports;

// Cancels at the first report past three quarters, and at every one after
// it, should there be any.
void cancellate(uint64_t done, uint64_t total, qv_bool *cancel)
{
    s_reports.push_back({done, total});
    *cancel = done * 4 >= total * 3 && done > 0;
}

// The process's threads and open files.
int held()
{
    const auto count = [](const char *folder) {
        return std::distance(std::filesystem::directory_iterator(folder),
                             std::filesystem::directory_iterator());
    };
    return static_cast<int>(count("/proc/self/task") + count("/proc/self/fd"));
}

// Open files of the process that have lost their name (a temporary's).
int unnamedopen()
{
    int unnamed = 0;
    std::error_code ignored;
    for (const auto &fd : std::filesystem::directory_iterator("/proc/self/fd", ignored))
        unnamed += std::filesystem::read_symlink(fd.path(), ignored).string().ends_with(" (deleted)");
    return unnamed;
}

bool loaded()
{
    void *handle = dlopen(QORVEX_BUILT, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

void writerandom(const std::filesystem::path &path, size_t size)
{
    fixture::bytes block(1 << 20);
    std::mt19937 random(3);
    for (uint8_t &c : block)
        c = static_cast<uint8_t>(random());
    fixture::bytes all;
    all.reserve(size);
    while (all.size() < size)
        all.insert(all.end(), block.begin(), block.end());
    fixture::writefile(path, all);
}

// The folder of all the cases, with the large input in it; libgcrypt is
// loaded for good first: it keeps what it allocates for the process, so
// that it is not unloaded with the library, and that memory is no leak.
struct shared
{
    fixture::folder dir;
    shared()
    {
        REQUIRE_MESSAGE(dlopen("libgcrypt.so.20", RTLD_NOW), dlerror());
        writerandom(dir / L"plain", largesize);
    }
};

shared &state()
{
    static shared made;
    return made;
}

struct library
{
    void *handle = nullptr;
    filecall encode = nullptr, decode = nullptr;

    library()
    {
        handle = dlopen(QORVEX_BUILT, RTLD_NOW | RTLD_LOCAL);
        REQUIRE_MESSAGE(handle, dlerror());
        encode = reinterpret_cast<filecall>(dlsym(handle, "encodefile_qv"));
        decode = reinterpret_cast<filecall>(dlsym(handle, "decodefile_qv"));
        REQUIRE((encode && decode));
    }
};

// Cancels a call on source late and checks what it leaves.
void cancel(filecall call, const std::filesystem::path &source)
{
    const fixture::folder &dir = state().dir;
    const auto destination = dir / L"destination";
    const fixture::bytes previous{'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'};
    fixture::writefile(destination, previous);
    const auto before = dir.entries();
    s_reports.clear();

    CHECK(call(fixture::utf16(source).c_str(), fixture::utf16(destination).c_str(), u"pass", cancellate) ==
          QV_CANCELLED);
    REQUIRE(!s_reports.empty());
    const size_t made = s_reports.size();
    const report last = s_reports.back();
    CAPTURE(last.done);
    CHECK(last.done * 4 >= last.total * 3);
    CHECK((s_reports.size() == 1 || s_reports[made - 2].done * 4 < last.total * 3));
    CHECK(dir.entries() == before);
    CHECK(fixture::readfile(destination) == previous);
    std::filesystem::remove(destination);
}

} // namespace

// Without a thread left behind, dlclose unloads the library: what the
// next case shows not to happen is what would happen otherwise.
TEST_CASE("a small cancel unloads")
{
    const auto &dir = state().dir;
    REQUIRE(!loaded());
    const library opened;
    const auto small = dir / L"small";
    writerandom(small, 4 << 20);
    const int before = held();
    cancel(opened.encode, small);
    CHECK(held() == before);
    std::filesystem::remove(small);
    CHECK(dlclose(opened.handle) == 0);
    CHECK(!loaded());
}

TEST_CASE("a large cancel")
{
    const auto &dir = state().dir;
    for (const bool encoding : {true, false}) {
        CAPTURE(encoding ? "encode" : "decode");
        const library opened;
        const auto plain = dir / L"plain", encoded = dir / L"encoded";
        if (!encoding && !std::filesystem::exists(encoded))
            REQUIRE(opened.encode(fixture::utf16(plain).c_str(), fixture::utf16(encoded).c_str(), u"pass",
                                  nullptr) == QV_SUCCESS);
        const int before = held();
        cancel(encoding ? opened.encode : opened.decode, encoding ? plain : encoded);
        const size_t reports = s_reports.size();

        // Unloaded meanwhile by its only user, it stays, and the thread that
        // frees the output closes it and ends without a report.
        CHECK(dlclose(opened.handle) == 0);
        CHECK(loaded());
        // A minute only ends a hang.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (held() > before && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        CHECK(held() <= before);
        CHECK(unnamedopen() == 0);
        CHECK(s_reports.size() == reports);
    }
}
