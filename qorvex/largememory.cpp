#include "largememory.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#include <cstdint>

namespace qv {

#ifdef _WIN32

// Large pages need a privilege that users do not hold; committed pages are
// zero and mapped on first touch, like anonymous memory on POSIX.
largememory::largememory(size_t size) : length(size)
{
    base = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

largememory::~largememory()
{
    if (base)
        VirtualFree(base, 0, MEM_RELEASE);
}

#else

namespace {
// x86-64's and arm64's huge page.
constexpr size_t hugepage = size_t{2} << 20;
} // namespace

// Aligned to a huge page, so that each lane's pages are its own: a
// 16 MiB lane faults in 8 pages instead of 4096. Less than a huge page
// stays in small ones, of which it touches only what it uses.
largememory::largememory(size_t size)
{
    const bool huge = size >= hugepage;
    const size_t whole = huge ? (size + hugepage - 1) & ~(hugepage - 1) : size;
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
    if (huge)
        madvise(base, length, MADV_HUGEPAGE);
#endif
}

largememory::~largememory()
{
    if (base)
        munmap(base, length);
}

#endif

} // namespace qv
