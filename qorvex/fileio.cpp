// SPDX-License-Identifier: GPL-3.0-or-later
// The half of the file layer that is the same on every system.
#include "crypto.h"
#include "nativefile.h"

#include <cstring>

namespace qv {

// Defined here, where nativefile.h is included, because unique_ptr needs the complete nativefile
// to delete it. A default-constructed or moved-from object holds null, so size() needs an opened
// file.
lockedfile::lockedfile() = default;
lockedfile::lockedfile(lockedfile &&other) noexcept = default;
lockedfile &lockedfile::operator=(lockedfile &&other) noexcept = default;
lockedfile::~lockedfile() = default;

uint64_t lockedfile::size() const
{
    return native->size;
}

namespace {

// Puts 24 hex digits between start and end, two for each of 12 bytes, high half first: 0xa7 gives
// "a7". With ".qv" and ".tmp" that makes 31 characters.
nativestring randomname(const char *start, const char *end)
{
    uint8_t bits[12];
    crypto::noncebytes(bits, sizeof bits);
    nativestring name(start, start + std::strlen(start));
    for (uint8_t b : bits) {
        name += "0123456789abcdef"[b >> 4];
        name += "0123456789abcdef"[b & 15];
    }
    name.append(end, end + std::strlen(end));
    return name;
}

} // namespace

nativestring randomname()
{
    return randomname(".qv", ".tmp");
}

nativestring deletename()
{
    return randomname(".qvdelete", "");
}

removal::removal() : s(std::make_unique<state>()) {}

lockedfile &removal::file()
{
    return s->file;
}

replacement::replacement() : s(std::make_unique<state>()) {}

// Its native handle is null until create() has set it.
lockedfile &replacement::file()
{
    return s->temporary;
}

} // namespace qv
