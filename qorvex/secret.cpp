#include "secret.h"

#include <gcrypt.h>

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

[[gnu::noinline]] void wipestack()
{
    // More than the deepest frames that call it leave: the derivation's
    // compression keeps two 1 KiB blocks.
    uint8_t area[16 * 1024];
    wipe(area, sizeof area);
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
