// SPDX-License-Identifier: GPL-3.0-or-later
// The library under test: its seven functions, found by name at run time.
// A function it lacks stays null, and the cases that call it fail.
#pragma once

#include "qorvex.h"
#include "qorvexentrypoints.h"
#include "system.h"

#include <string>
#include <string_view>
#include <vector>

namespace qvcheck {

#define QVCHECK_POINTER(name, ...) decltype(&::name) name = nullptr;
struct entrypoints
{
    QORVEX_ENTRYPOINTS(QVCHECK_POINTER)
};
#undef QVCHECK_POINTER

// Every name, in the header's order.
const std::vector<std::string_view> &entrypointnames();

class library
{
public:
    explicit library(std::unique_ptr<sys::loadedlibrary> loaded);
    const entrypoints &functions() const { return found; }
    bool has(std::string_view name) const;

private:
    std::unique_ptr<sys::loadedlibrary> loaded;
    entrypoints found;
};

} // namespace qvcheck
