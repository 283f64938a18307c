// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace platform {

loadedfile loadedfileof(const void *address)
{
    Dl_info info{};
    if (dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname)
        return {};
    loadedfile file{info.dli_fname, {}};
    // The name the loader opened is often the link named by the soname;
    // the file behind it carries the full version.
    const std::unique_ptr<char, decltype(&std::free)> target(realpath(info.dli_fname, nullptr), &std::free);
    const std::string_view name = target ? std::string_view(target.get()) : std::string_view(file.utf8path);
    const std::string_view base = name.substr(name.find_last_of('/') + 1);
    if (const size_t so = base.rfind(".so."); so != std::string_view::npos)
        file.version = base.substr(so + 4);
    return file;
}

} // namespace platform
