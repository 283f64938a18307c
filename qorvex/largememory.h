// SPDX-License-Identifier: GPL-3.0-or-later
// Memory of the key derivation's size, straight from the system: fresh
// zero pages that the threads that compute on them fault in, as huge pages
// where the system gives them.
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

private:
    void *base = nullptr;
    size_t length = 0;
};

} // namespace qv
