// SPDX-License-Identifier: GPL-3.0-or-later
// A host program that loads and unloads the library again and again, as a
// plug-in host does: every load must find what the last one left, not set
// up libgcrypt's locked pool anew. Without Qt, whose event loop's memory a
// forked child would report as lost.
#include "qorvex.h"

#include <doctest/doctest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using memorycall = int32_t (*)(const uint8_t *, uint8_t *, uint32_t, const char16_t *, qv_progress);

constexpr int cycles = 50;

// The process's locked memory in KiB, or -1 when the system does not say.
long lockedkib()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmLck:"))
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// One load, one call that keeps its key in secure memory, one unload; the
// locked memory after it, or -1 on a failure.
long cycle()
{
    void *library = dlopen(QORVEX_BUILT, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return -1;
    const auto encode = reinterpret_cast<memorycall>(dlsym(library, "encodeMemory_qv"));
    uint8_t data[2] = {1, 2};
    const int32_t rc = encode ? encode(data, data, 1, u"reload", nullptr) : -1;
    if (dlclose(library) != 0 || rc != QV_SUCCESS)
        return -1;
    return lockedkib();
}

// The child's exit code: 0 when the locked memory after the last cycle is
// that after the first.
int reloadmany()
{
    const long first = cycle();
    long last = first;
    for (int i = 1; i < cycles && last >= 0; ++i)
        last = cycle();
    std::fprintf(stderr, "locked after the first load: %ld KiB, after %d: %ld KiB\n", first, cycles, last);
    return first >= 0 && last == first ? 0 : 1;
}

} // namespace

// In a child, whose leaks the address sanitizer's leak checker reports at
// its exit, failing it.
TEST_CASE("fifty loads and unloads leave no locked memory and no heap behind")
{
    const pid_t child = ::fork();
    REQUIRE(child >= 0);
    if (child == 0) {
        std::fflush(nullptr);
        std::exit(reloadmany());
    }
    int status = 0;
    REQUIRE(::waitpid(child, &status, 0) == child);
    REQUIRE(WIFEXITED(status));
    CHECK(WEXITSTATUS(status) == 0);
}
