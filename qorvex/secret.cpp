#include "secret.h"

#include <algorithm>
#include <utility>

namespace qv {

void wipe(void *data, size_t length)
{
    // Through a volatile pointer: a memset of memory about to be freed may be
    // removed by the optimiser, and explicit_bzero is not on every system.
    auto *p = static_cast<volatile uint8_t *>(data);
    for (size_t i = 0; i < length; ++i)
        p[i] = 0;
}

secret::secret(size_t length)
    : bytes(new uint8_t[std::max<size_t>(length, 1)]()), capacity(length), used(length)
{
}

secret::secret(secret &&other) noexcept
    : bytes(std::move(other.bytes)), capacity(std::exchange(other.capacity, 0)),
      used(std::exchange(other.used, 0))
{
}

secret &secret::operator=(secret &&other) noexcept
{
    if (this != &other) {
        release();
        bytes = std::move(other.bytes);
        capacity = std::exchange(other.capacity, 0);
        used = std::exchange(other.used, 0);
    }
    return *this;
}

secret::~secret()
{
    release();
}

void secret::shrink(size_t length)
{
    used = std::min(used, length);
}

void secret::release()
{
    if (bytes)
        wipe(bytes.get(), capacity);
    bytes.reset();
    capacity = used = 0;
}

} // namespace qv
