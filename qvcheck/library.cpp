// SPDX-License-Identifier: GPL-3.0-or-later
#include "library.h"

#include "runner.h"

#include <algorithm>
#include <stdexcept>

namespace qvcheck {

const std::vector<std::string_view> &entrypointnames()
{
#define QVCHECK_NAME(name, ...) #name,
    static const std::vector<std::string_view> names{QORVEX_ENTRYPOINTS(QVCHECK_NAME)};
#undef QVCHECK_NAME
    return names;
}

library::library(std::filesystem::path file, std::vector<std::string> exported)
    : path(std::move(file)), exported(std::move(exported))
{
}

bool library::has(std::string_view name) const
{
    return std::find(exported.begin(), exported.end(), name) != exported.end();
}

bool library::load(std::string &error, bool &crashed) const
{
    loaded = sys::loadlibrary(path, error, crashed);
    if (!loaded)
        return false;
#define QVCHECK_FIND(name, ...) found.name = reinterpret_cast<decltype(&::name)>(loaded->symbol(#name));
    QORVEX_ENTRYPOINTS(QVCHECK_FIND)
#undef QVCHECK_FIND
    return true;
}

const entrypoints &library::functions() const
{
    if (sys::isorchestrator())
        throw std::logic_error("qvcheck would load the library into the process of its report");
    std::string error;
    bool crashed = false;
    if (!loaded && !load(error, crashed))
        throw std::runtime_error("cannot load the library: " + error);
    return found;
}

std::unique_ptr<library> library::loadhere(const std::filesystem::path &file, std::string &error)
{
    bool crashed = false;
    return loadhere(file, error, crashed);
}

std::unique_ptr<library> library::loadhere(const std::filesystem::path &file, std::string &error,
                                           bool &crashed)
{
    auto lib = std::make_unique<library>(file, std::vector<std::string>{});
    if (!lib->load(error, crashed))
        return nullptr;
#define QVCHECK_EXPORTED(name, ...)                                                                          \
    if (lib->found.name)                                                                                     \
        lib->exported.push_back(#name);
    QORVEX_ENTRYPOINTS(QVCHECK_EXPORTED)
#undef QVCHECK_EXPORTED
    return lib;
}

// "+" and the names one a line, or "-" and why it did not load ("!" when
// it crashed as it initialised).
std::string answerprobe(const std::filesystem::path &file)
{
    std::string error;
    bool crashed = false;
    const std::unique_ptr<library> lib = library::loadhere(file, error, crashed);
    if (!lib)
        return (crashed ? "!" : "-") + error;
    std::string text = "+";
    for (std::string_view name : entrypointnames())
        if (lib->has(name))
            text += std::string(name) + "\n";
    return text;
}

probe probelibrary(const std::filesystem::path &file, unsigned seconds,
                   const std::vector<std::string> &childarguments)
{
    std::vector<std::string> arguments{runcaseoption, probecase};
    arguments.insert(arguments.end(), childarguments.begin(), childarguments.end());
    const sys::childend end = sys::runapart([&] { return answerprobe(file); }, arguments, seconds);
    probe found;
    found.output = end.output + end.errors;
    const std::string name = reinterpret_cast<const char *>(file.u8string().c_str());
    if (!end.answer) {
        found.failure = !end.crash.empty() ? "the library crashed while loading: " + end.crash
                        : end.timedout
                            ? "the library did not finish loading in " + std::to_string(seconds) + " s"
                            : "the library, while loading, " + end.failure;
        return found;
    }
    if (end.answer->starts_with("!")) {
        found.failure = "the library crashed while loading: " + end.answer->substr(1);
        return found;
    }
    if (end.answer->starts_with("-")) {
        found.failure = "cannot load " + name + ": " + end.answer->substr(1);
        return found;
    }
    std::vector<std::string> names;
    for (size_t at = 1, next; (next = end.answer->find('\n', at)) != std::string::npos; at = next + 1)
        names.push_back(end.answer->substr(at, next - at));
    found.lib = std::make_unique<library>(file, std::move(names));
    if (end.leftrunning > 0)
        found.failure = "the library, while loading, started processes that outlived it (" +
                        std::to_string(end.leftrunning) + ", now ended)";
    return found;
}

} // namespace qvcheck
