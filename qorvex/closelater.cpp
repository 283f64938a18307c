// SPDX-License-Identifier: GPL-3.0-or-later
#include "closelater.h"

#include "resident.h"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>
#include <thread>

namespace qv {

namespace {

// This library, for as long as the process runs.
bool pinned()
{
    static const bool pin = keepresident(reinterpret_cast<const void *>(&closelater));
    return pin;
}

} // namespace

void closelater(int handle)
{
    struct stat st;
    const bool large = ::fstat(handle, &st) == 0 && static_cast<long long>(st.st_blocks) * 512 >= largefile;
    if (large && pinned()) {
        try {
            std::thread([handle] { ::close(handle); }).detach();
            return;
        } catch (const std::system_error &) {
        }
    }
    ::close(handle);
}

} // namespace qv
