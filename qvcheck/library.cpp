// SPDX-License-Identifier: GPL-3.0-or-later
#include "library.h"

namespace qvcheck {

const std::vector<std::string_view> &entrypointnames()
{
#define QVCHECK_NAME(name, ...) #name,
    static const std::vector<std::string_view> names{QORVEX_ENTRYPOINTS(QVCHECK_NAME)};
#undef QVCHECK_NAME
    return names;
}

library::library(std::unique_ptr<sys::loadedlibrary> library) : loaded(std::move(library))
{
#define QVCHECK_FIND(name, ...) found.name = reinterpret_cast<decltype(&::name)>(loaded->symbol(#name));
    QORVEX_ENTRYPOINTS(QVCHECK_FIND)
#undef QVCHECK_FIND
}

bool library::has(std::string_view name) const
{
#define QVCHECK_HAS(entry, ...)                                                                              \
    if (name == #entry)                                                                                      \
        return found.entry != nullptr;
    QORVEX_ENTRYPOINTS(QVCHECK_HAS)
#undef QVCHECK_HAS
    return false;
}

} // namespace qvcheck
