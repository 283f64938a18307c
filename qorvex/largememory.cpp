// SPDX-License-Identifier: GPL-3.0-or-later
#include "largememory.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#endif

#include <cstdint>
#include <mutex>

namespace qv {

namespace {

// A fresh small page costs a fault and the kernel's zeroing, about 2 us:
// 16,384 of them for 64 MiB, which doubled a call's fixed cost (the
// derivation's hashing) when no huge pages were free. So the region of the last derivation of up
// to the default cost stays mapped for the next one. Its pages are handed
// back lazily (MADV_FREE, MEM_RESET): a system short of memory takes them
// without writing them anywhere, and a page it took is a zero page again.
// The derivation wipes all it wrote and hands its pages back on its workers
// (handback) before the region comes back, and writes every block before
// it reads it.
constexpr size_t keptmost = size_t{64} << 20;

struct region
{
    void *base = nullptr;
    size_t length = 0;
};

std::mutex keptlock;
region kept;

// Each system's own: below, in its part of this file.
void unmap(const region &r);
size_t pagesize();
void releaselazily(const region &pages);

// The kept region goes with the library, when it is unloaded or the
// process ends.
struct keeper
{
    ~keeper()
    {
        const std::lock_guard<std::mutex> lock(keptlock);
        if (kept.base)
            unmap(kept);
        kept = {};
    }
} s_keeper;

// The whole pages inside [from, from + bytes): the pages at the edges may
// hold a neighbour's blocks.
region inward(void *from, size_t bytes, size_t page)
{
    const auto start = reinterpret_cast<uintptr_t>(from);
    const uintptr_t first = (start + page - 1) & ~uintptr_t{page - 1};
    const uintptr_t end = (start + bytes) & ~uintptr_t{page - 1};
    return end > first ? region{reinterpret_cast<void *>(first), end - first} : region{};
}

// The kept region when it has this length; then nobody else has it.
region take(size_t length)
{
    const std::lock_guard<std::mutex> lock(keptlock);
    if (!kept.base || kept.length != length)
        return {};
    const region out = kept;
    kept = {};
    return out;
}

// Keeps r for the next derivation in place of the one kept before, when it
// is small enough; else unmaps it.
void giveback(const region &r)
{
    if (r.length > keptmost)
        return unmap(r);
    region before;
    {
        const std::lock_guard<std::mutex> lock(keptlock);
        before = kept;
        kept = r;
    }
    if (before.base)
        unmap(before);
}

} // namespace

#ifdef _WIN32

// Large pages need a privilege that users do not hold; committed pages are
// zero and mapped on first touch, like anonymous memory on POSIX.
largememory::largememory(size_t size) : length(size)
{
    base = take(size).base;
    if (!base)
        base = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

namespace {

void unmap(const region &r)
{
    VirtualFree(r.base, 0, MEM_RELEASE);
}

size_t pagesize()
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    return system.dwPageSize;
}

void releaselazily(const region &pages)
{
    VirtualAlloc(pages.base, pages.length, MEM_RESET, PAGE_READWRITE);
}

} // namespace

#else

namespace {

// x86-64's and arm64's huge page.
constexpr size_t hugepage = size_t{2} << 20;

// The free blocks of a huge page or more, in huge pages, as the kernel's
// buddy allocator lists them; none when the list cannot be read.
uint64_t freehugepages()
{
    FILE *file = std::fopen("/proc/buddyinfo", "re");
    if (!file)
        return 0;
    const long page = sysconf(_SC_PAGESIZE);
    int hugeorder = 0;
    while (page > 0 && (size_t(page) << hugeorder) < hugepage)
        ++hugeorder;
    uint64_t count = 0;
    char line[512];
    // "Node 0, zone   Normal   1360  23479 ...": the free blocks of each
    // order after the zone's name.
    while (std::fgets(line, sizeof line, file)) {
        const char *at = std::strstr(line, "zone");
        if (!at)
            continue;
        at += 4;
        while (*at == ' ')
            ++at;
        const char *name = at;
        while (*at && *at != ' ')
            ++at;
        // The first 16 MiB, kept for old devices, not for a program.
        if (at - name == 3 && std::strncmp(name, "DMA", 3) == 0)
            continue;
        for (int order = 0;; ++order) {
            char *end = nullptr;
            const unsigned long long blocks = std::strtoull(at, &end, 10);
            if (end == at)
                break;
            at = end;
            if (order >= hugeorder && order - hugeorder < 32)
                count += uint64_t{blocks} << (order - hugeorder);
        }
    }
    std::fclose(file);
    return count;
}

} // namespace

// Aligned to a huge page, so that each lane's pages are its own: a
// 16 MiB lane faults in 8 pages instead of 4096. Less than a huge page
// stays in small ones, of which it touches only what it uses.
//
// The huge pages only while the system has them free: where it has not
// (its memory held by the page cache, say), a fault in memory with the
// hint compacts or reclaims memory on the faulting thread, which made the
// derivation take 2.7 to 4 times its hashing instead of 1.6 with small
// pages.
largememory::largememory(size_t size)
{
    const bool huge = size >= hugepage;
    const size_t whole = huge ? (size + hugepage - 1) & ~(hugepage - 1) : size;
    if (const region reused = take(whole); reused.base) {
        base = reused.base;
        length = reused.length;
        return;
    }
    const size_t slack = huge ? hugepage : 0;
    void *raw = mmap(nullptr, whole + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return;
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = huge ? (start + hugepage - 1) & ~uintptr_t{hugepage - 1} : start;
    if (aligned > start)
        munmap(raw, aligned - start);
    if (const size_t tail = start + slack - aligned)
        munmap(reinterpret_cast<void *>(aligned + whole), tail);
    base = reinterpret_cast<void *>(aligned);
    length = whole;
#ifdef MADV_HUGEPAGE
    // Only a hint: without transparent huge pages the memory still works.
    // Twice what it needs, as other programs take from the same.
    if (huge && freehugepages() >= 2 * (whole / hugepage))
        madvise(base, length, MADV_HUGEPAGE);
#endif
}

namespace {

void unmap(const region &r)
{
    munmap(r.base, r.length);
}

size_t pagesize()
{
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

void releaselazily(const region &pages)
{
#ifdef MADV_FREE
    madvise(pages.base, pages.length, MADV_FREE);
#else
    madvise(pages.base, pages.length, MADV_DONTNEED);
#endif
}

} // namespace

#endif

largememory::~largememory()
{
    if (base)
        giveback({base, length});
}

void largememory::handback(void *from, size_t bytes) const
{
    if (length > keptmost)
        return;
    if (const region pages = inward(from, bytes, pagesize()); pages.length)
        releaselazily(pages);
}

} // namespace qv
