// SPDX-License-Identifier: GPL-3.0-or-later
#include "secret.h"

#include <gcrypt.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

#include <algorithm>
#include <cstring>
#include <utility>

namespace qv {

void wipe(void *data, size_t length)
{
    // A memset of memory about to be freed may be removed by the optimiser,
    // unless something it cannot see might read the memory afterwards;
    // explicit_bzero is not on every system.
    std::memset(data, 0, length);
    asm volatile("" : : "r"(data) : "memory");
}

namespace {

// The key search in tests/library finds nothing left from 4 KiB on; 64 KiB
// leaves room for deeper paths into libgcrypt (an Argon2 lane, a key
// setup) at a cost of microseconds.
constexpr size_t stackdepth = 64 << 10;

// Left untouched at the stack's far end: a signal handler may run on it
// meanwhile, and Windows keeps its guard pages there.
constexpr size_t stackreserve = 16 << 10;

// The bytes between here and the far end of this thread's stack, less the
// reserve: a caller's thread may have far less than stackdepth.
size_t stackroom()
{
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    uintptr_t low = 0;
#if defined(_WIN32)
    ULONG_PTR lowest = 0, highest = 0;
    GetCurrentThreadStackLimits(&lowest, &highest);
    low = lowest;
#else
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return 0;
    void *address = nullptr;
    size_t size = 0;
    const bool known = pthread_attr_getstack(&attributes, &address, &size) == 0;
    pthread_attr_destroy(&attributes);
    if (!known)
        return 0;
    low = reinterpret_cast<uintptr_t>(address);
#endif
    return here > low + stackreserve ? here - low - stackreserve : 0;
}

// libgcrypt's AES code leaves round keys in vector registers, and the next
// save of all registers to the stack (the dynamic linker binding a symbol,
// say) would write them there after the wipe: without this, the key search
// found 13 or 14 of the 15 round keys on a worker's stack in about half
// of the calls.
void clearvectorregisters()
{
#if defined(__x86_64__)
    // glibc's own memcpy uses the sixteen registers beyond these on
    // processors with AVX-512; this file never does, so they need no clobber.
    if (__builtin_cpu_supports("avx512f"))
        asm volatile("vpxord %%zmm16, %%zmm16, %%zmm16\n\tvpxord %%zmm17, %%zmm17, %%zmm17\n\t"
                     "vpxord %%zmm18, %%zmm18, %%zmm18\n\tvpxord %%zmm19, %%zmm19, %%zmm19\n\t"
                     "vpxord %%zmm20, %%zmm20, %%zmm20\n\tvpxord %%zmm21, %%zmm21, %%zmm21\n\t"
                     "vpxord %%zmm22, %%zmm22, %%zmm22\n\tvpxord %%zmm23, %%zmm23, %%zmm23\n\t"
                     "vpxord %%zmm24, %%zmm24, %%zmm24\n\tvpxord %%zmm25, %%zmm25, %%zmm25\n\t"
                     "vpxord %%zmm26, %%zmm26, %%zmm26\n\tvpxord %%zmm27, %%zmm27, %%zmm27\n\t"
                     "vpxord %%zmm28, %%zmm28, %%zmm28\n\tvpxord %%zmm29, %%zmm29, %%zmm29\n\t"
                     "vpxord %%zmm30, %%zmm30, %%zmm30\n\tvpxord %%zmm31, %%zmm31, %%zmm31" ::
                         : "memory");
    if (__builtin_cpu_supports("avx"))
        asm volatile("vzeroall" ::
                         : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9",
                           "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
    else
        asm volatile("pxor %%xmm0, %%xmm0\n\tpxor %%xmm1, %%xmm1\n\tpxor %%xmm2, %%xmm2\n\t"
                     "pxor %%xmm3, %%xmm3\n\tpxor %%xmm4, %%xmm4\n\tpxor %%xmm5, %%xmm5\n\t"
                     "pxor %%xmm6, %%xmm6\n\tpxor %%xmm7, %%xmm7\n\tpxor %%xmm8, %%xmm8\n\t"
                     "pxor %%xmm9, %%xmm9\n\tpxor %%xmm10, %%xmm10\n\tpxor %%xmm11, %%xmm11\n\t"
                     "pxor %%xmm12, %%xmm12\n\tpxor %%xmm13, %%xmm13\n\tpxor %%xmm14, %%xmm14\n\t"
                     "pxor %%xmm15, %%xmm15" ::
                         : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9",
                           "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
#endif
}

} // namespace

// Not inlined, so that its frame lies below the caller's, where the work
// that returned has been; outside the address sanitizer's bookkeeping, which
// might put the array elsewhere.
__attribute__((noinline, no_sanitize_address)) void wipestack()
{
    clearvectorregisters();
    const size_t depth = std::min(stackdepth, stackroom());
    if (depth == 0)
        return;
    // alloca touches the pages in order, as Windows' guard page needs.
    void *area = __builtin_alloca(depth);
    wipe(area, depth);
}

void secretrelease::operator()(uint8_t *data) const
{
    wipe(data, capacity);
    if (secure)
        gcry_free(data);
    else
        delete[] data;
}

secret::secret(size_t length) : capacity(length), used(length)
{
    // Locked memory that is never swapped out while libgcrypt's pool has
    // room; ordinary memory, wiped all the same, when it has none.
    const size_t size = std::max<size_t>(length, 1);
    uint8_t *data = static_cast<uint8_t *>(gcry_malloc_secure(size));
    const bool secure = data != nullptr;
    if (!secure)
        data = new uint8_t[size];
    std::memset(data, 0, size);
    bytes = std::unique_ptr<uint8_t[], secretrelease>(data, secretrelease{length, secure});
}

secret::secret(secret &&other) noexcept
    : bytes(std::move(other.bytes)), capacity(std::exchange(other.capacity, 0)),
      used(std::exchange(other.used, 0))
{
}

secret &secret::operator=(secret &&other) noexcept
{
    if (this != &other) {
        clear();
        bytes = std::move(other.bytes);
        capacity = std::exchange(other.capacity, 0);
        used = std::exchange(other.used, 0);
    }
    return *this;
}

secret::~secret() = default;

void secret::shrink(size_t length)
{
    used = std::min(used, length);
}

void secret::clear()
{
    bytes.reset();
    capacity = used = 0;
}

} // namespace qv
