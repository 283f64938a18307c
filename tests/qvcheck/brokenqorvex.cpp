// A library that forwards every call to the stand-in and breaks one
// promise, chosen when it is built, so that qvcheck can be shown to catch
// it: BROKEN_WRONGPASSWORD answers 0 for a wrong password,
// BROKEN_CANCELLEAVES leaves an output file after a cancel,
// BROKEN_DAMAGEWRITES writes a partial file for a damaged input, and
// BROKEN_LACKSDELETE has no deletefile_qv.
#define QORVEX_BUILDING
#include "qorvex.h"
#include "qorvexentrypoints.h"

#include <cstdio>
#include <string>
#include <tuple>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

#define BROKEN_POINTER(name, ...) decltype(&::name) name = nullptr;
struct entrypoints
{
    QORVEX_ENTRYPOINTS(BROKEN_POINTER)
};
#undef BROKEN_POINTER

// The stand-in, loaded at the first call: a DLL may not load another
// while it is being loaded itself.
const entrypoints &real()
{
    static const entrypoints found = [] {
        entrypoints e;
#if defined(_WIN32)
        // qorvex.dll lies beside the program, where the loader looks first.
        const HMODULE module = LoadLibraryW(L"qorvex.dll");
#define BROKEN_FIND(name, ...)                                                                               \
    e.name = reinterpret_cast<decltype(&::name)>(reinterpret_cast<void *>(GetProcAddress(module, #name)));
#else
        void *module = dlopen(BROKEN_REAL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
#define BROKEN_FIND(name, ...) e.name = reinterpret_cast<decltype(&::name)>(dlsym(module, #name));
#endif
        if (module) {
            QORVEX_ENTRYPOINTS(BROKEN_FIND)
        }
#undef BROKEN_FIND
        return e;
    }();
    return found;
}

// What a careless library leaves behind: some bytes under the output's name.
[[maybe_unused]] void writepartial(const char16_t *path)
{
#if defined(_WIN32)
    std::FILE *file = _wfopen(reinterpret_cast<const wchar_t *>(path), L"wb");
#else
    // The scratch paths of the tests are ASCII.
    std::string narrow;
    for (const char16_t *p = path; *p; ++p)
        narrow.push_back(static_cast<char>(*p));
    std::FILE *file = std::fopen(narrow.c_str(), "wb");
#endif
    if (file) {
        std::fputs("partial output", file);
        std::fclose(file);
    }
}

// The promise this build breaks, on the result of the stand-in's call.
template <qv::entrypoint which, class... Arguments>
auto broken(auto rc, [[maybe_unused]] Arguments... arguments)
{
    [[maybe_unused]] constexpr auto info = qv::infoof(which);
    [[maybe_unused]] constexpr bool filedecode =
        info.family == qv::family::file && info.direction == qv::direction::decode;
#if defined(BROKEN_CANCELLEAVES)
    if constexpr (info.family == qv::family::file && info.direction != qv::direction::remove)
        if (rc == QV_CANCELLED)
            writepartial(std::get<1>(std::tuple(arguments...)));
#endif
#if defined(BROKEN_WRONGPASSWORD)
    if constexpr (info.direction == qv::direction::decode && info.family != qv::family::memory)
        if (rc == QV_INVALID_PASSWORD)
            rc = QV_SUCCESS;
#endif
#if defined(BROKEN_DAMAGEWRITES)
    if constexpr (filedecode)
        if (rc == QV_INVALID_DATA)
            writepartial(std::get<1>(std::tuple(arguments...)));
#endif
    return rc;
}

} // namespace

// Each entry point forwards to the stand-in's; BROKEN_LACKSDELETE leaves out
// the one that removes.
#define BROKEN_DEFINE(name, result, parameters, arguments)                                                   \
    result name parameters                                                                                   \
    {                                                                                                        \
        return broken<qv::entrypoint::name>(real().name arguments, BROKEN_EXPAND arguments);                 \
    }
#define BROKEN_EXPAND(...) __VA_ARGS__
#define BROKEN_ENTRYPOINT(name, family, direction) BROKEN_##direction(name, family, direction)
#define BROKEN_encode(name, family, direction) QORVEX_SHAPE(BROKEN_DEFINE, name, family, direction)
#define BROKEN_decode BROKEN_encode
#if defined(BROKEN_LACKSDELETE)
#define BROKEN_remove(...)
#else
#define BROKEN_remove BROKEN_encode
#endif
QORVEX_ENTRYPOINTS(BROKEN_ENTRYPOINT)
