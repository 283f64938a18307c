// SPDX-License-Identifier: GPL-3.0-or-later
#include "resident.h"

#include <dlfcn.h>

namespace qv {

bool keepresident(const void *address)
{
    Dl_info module;
    if (::dladdr(address, &module) == 0 || !module.dli_fname)
        return false;
    // RTLD_NOLOAD loads nothing new: it finds the module already mapped, and RTLD_NODELETE is
    // added to its flags.
    return ::dlopen(module.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

} // namespace qv
