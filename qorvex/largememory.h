// SPDX-License-Identifier: GPL-3.0-or-later
// Memory of the key derivation's size, straight from the system: fresh
// zero pages that the threads that compute on them fault in, as huge pages
// where the system gives them. One region of up to 64 MiB is kept for the
// next derivation of its size instead of going back: its user has wiped it,
// and the system may still take its pages whenever it needs them.
#pragma once

#include <cstddef>

namespace qv {

class largememory
{
public:
    explicit largememory(size_t size);
    largememory(const largememory &) = delete;
    largememory &operator=(const largememory &) = delete;
    ~largememory();

    // Null when the system had no room.
    void *data() const { return base; }
    // Lets the system take the whole pages of a wiped part whenever it needs
    // them, without writing them anywhere; a page it took reads as zeros.
    // From any thread, for parts of their own. Nothing for a region too
    // large to be kept, which is unmapped at the end anyway.
    void handback(void *from, size_t bytes) const;

private:
    void *base = nullptr;
    size_t length = 0; // what was mapped, a whole number of huge pages when huge
};

} // namespace qv
