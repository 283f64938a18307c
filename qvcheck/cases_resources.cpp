// SPDX-License-Identifier: GPL-3.0-or-later
// What a call does with the process's memory: with too little address
// space for the key derivation's 64 MiB, every entry point that derives a
// key answers 8 and leaves no output.
#include "operations.h"

#include <algorithm>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#endif

namespace qvcheck {

namespace {

namespace fs = std::filesystem;

// Under AddressSanitizer the shadow memory alone takes terabytes of address
// space: no limit leaves the process able to run at all.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

#if defined(__linux__)
// The address space the process has mapped now, from /proc/self/statm.
size_t mappedbytes()
{
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    return pages * size_t(sysconf(_SC_PAGESIZE));
}

// The address space limited to what is mapped and headroom more while it
// lives, for the buffers of a small call but not for 64 MiB at once.
class addresslimit
{
public:
    explicit addresslimit(size_t headroom)
    {
        getrlimit(RLIMIT_AS, &saved);
        rlimit lowered = saved;
        lowered.rlim_cur = rlim_t(mappedbytes() + headroom);
        set = setrlimit(RLIMIT_AS, &lowered) == 0;
    }
    addresslimit(const addresslimit &) = delete;
    addresslimit &operator=(const addresslimit &) = delete;
    ~addresslimit() { setrlimit(RLIMIT_AS, &saved); }
    bool held() const { return set; }

private:
    rlimit saved{};
    bool set = false;
};
#endif

// What a failed call left: a file call nothing but its source in the
// folder, a stream call nothing written, a memory call zeroes.
std::string leftover(context &c, qv::entrypoint op, const callresult &result)
{
    switch (qv::infoof(op).family) {
    case qv::family::file: {
        std::error_code error;
        for (const fs::directory_entry &entry : fs::directory_iterator(c.folder, error))
            if (entry.path().filename() != "source")
                return ", left " + entry.path().filename().string();
        return "";
    }
    case qv::family::stream:
        return result.output.empty() ? "" : ", wrote " + std::to_string(result.output.size()) + " bytes";
    case qv::family::memory:
        return std::all_of(result.output.begin(), result.output.end(), [](uint8_t b) { return b == 0; })
                   ? ""
                   : ", output not zero";
    }
    return "";
}

// 32 MiB: the stand-in's buffers for one small call and its threads fit,
// the 64 MiB of the key derivation do not.
constexpr size_t headroom = size_t(32) << 20;

observation outofmemory(context &c, qv::entrypoint op)
{
#if defined(__linux__)
    if (sanitized)
        return {"", "", "AddressSanitizer's shadow leaves no address space limit to set"};
    // Made before the limit: the call alone runs short.
    const bytes input = smallinput(c, op);
    callresult result;
    {
        const addresslimit limit(headroom);
        if (!limit.held())
            return {"", "", "the address space limit could not be lowered"};
        result = invoke(c, op, input, nullptr);
    }
    return {code(result.rc) + leftover(c, op, result), "", ""};
#else
    (void)c;
    (void)op;
    return {"", "", "a process's address space is limited on Linux only"};
#endif
}

} // namespace

void addresourcecases(std::vector<testcase> &table)
{
    for (const operationrow &row : operations()) {
        if (row.op == qv::entrypoint::deletefile_qv)
            continue;
        table.push_back({"outofmemory." + row.id,
                         row.label + ", address space short of 64 MiB",
                         "8",
                         row.needs,
                         "",
                         [op = row.op](context &c) { return outofmemory(c, op); },
                         {"codes.notenoughmemory"}});
    }
}

} // namespace qvcheck
