// SPDX-License-Identifier: GPL-3.0-or-later
#include "closelater.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>
#include <thread>

namespace qv {

namespace {

// RTLD_NODELETE on the library as it is loaded already: a later dlclose
// leaves it mapped until the process ends. False where that cannot be had,
// as in a program that holds the library's code itself.
bool pinned()
{
    static const bool pin = [] {
        Dl_info self;
        if (::dladdr(reinterpret_cast<void *>(&closelater), &self) == 0 || !self.dli_fname)
            return false;
        return ::dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
    }();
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
