// SPDX-License-Identifier: GPL-3.0-or-later
// The library under test: its functions, found by name at run time.
// A function it lacks stays null, and the cases that call it fail. The
// process that owns the report never loads it: a child finds what it
// exports, and each child that calls it loads it for itself.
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
    // The file, with the entry points a child found in it.
    library(std::filesystem::path file, std::vector<std::string> exported);
    const std::filesystem::path &file() const { return path; }
    bool has(std::string_view name) const;
    // Loaded into this process the first time, which must be a child of
    // the run's; throws when it cannot be loaded.
    const entrypoints &functions() const;

    // The child's side: the library loaded into this process at once.
    // Null with error set when it cannot be loaded.
    static std::unique_ptr<library> loadhere(const std::filesystem::path &file, std::string &error);
    static std::unique_ptr<library> loadhere(const std::filesystem::path &file, std::string &error,
                                             bool &crashed);

private:
    bool load(std::string &error, bool &crashed) const;

    std::filesystem::path path;
    std::vector<std::string> exported;
    mutable std::unique_ptr<sys::loadedlibrary> loaded;
    mutable entrypoints found;
};

// What a child that loads the library finds: the library, or why not
// ("the library crashed while loading: signal 11 (SIGSEGV)"), and what it
// wrote on its standard output and error while it loaded.
struct probe
{
    std::unique_ptr<library> lib;
    std::string failure;
    std::string output;
};
probe probelibrary(const std::filesystem::path &file, unsigned seconds,
                   const std::vector<std::string> &childarguments);

// The child's side of probelibrary where it cannot fork: what it answers.
std::string answerprobe(const std::filesystem::path &file);
// The case id that asks a child for it, which no case has.
constexpr const char *probecase = "(the library's exports)";

} // namespace qvcheck
