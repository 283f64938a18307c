// SPDX-License-Identifier: GPL-3.0-or-later
// The seven entry points of a hostile build: each does the build's one
// hostile thing, then forwards the call to the stand-in.
#define QORVEX_BUILDING
#include "hostile.h"
#include "qorvex.h"
#include "qorvexentrypoints.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

#define HOSTILE_POINTER(name, ...) decltype(&::name) name = nullptr;
struct entrypoints
{
    QORVEX_ENTRYPOINTS(HOSTILE_POINTER)
};
#undef HOSTILE_POINTER

// Loaded at the first call: a DLL may not load another while it is being
// loaded itself.
const entrypoints &standin()
{
    static const entrypoints found = [] {
        entrypoints e;
#if defined(_WIN32)
        // qorvex.dll lies beside the program, where the loader looks first.
        const HMODULE module = LoadLibraryW(L"qorvex.dll");
#define HOSTILE_FIND(name, ...)                                                                              \
    e.name = reinterpret_cast<decltype(&::name)>(reinterpret_cast<void *>(GetProcAddress(module, #name)));
#else
        void *module = dlopen(HOSTILE_STANDIN, RTLD_NOW | RTLD_LOCAL);
#define HOSTILE_FIND(name, ...) e.name = reinterpret_cast<decltype(&::name)>(dlsym(module, #name));
#endif
        if (module) {
            QORVEX_ENTRYPOINTS(HOSTILE_FIND)
        }
#undef HOSTILE_FIND
        return e;
    }();
    return found;
}

} // namespace

#define HOSTILE_FORWARD(name, result, parameters, arguments)                                                 \
    result name parameters                                                                                   \
    {                                                                                                        \
        hostile::duringcall();                                                                               \
        return standin().name arguments;                                                                     \
    }
#define HOSTILE_DEFINE(name, family, direction) QORVEX_SHAPE(HOSTILE_FORWARD, name, family, direction)
extern "C" {
QORVEX_ENTRYPOINTS(HOSTILE_DEFINE)
}
