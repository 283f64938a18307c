// SPDX-License-Identifier: GPL-3.0-or-later
// What every broken build shares. A broken build is the stand-in with one
// promise broken: each file of this folder is one, named as its fault. It
// defines `struct thisbuild` with
//
//     template <qv::entrypoint which, class Forward, class... Arguments>
//     static auto call(Forward forward, Arguments... arguments);
//
// which gets every call of every entry point with the stand-in's own as
// forward, and ends with QORVEX_FAULT_EXPORTS(), which defines the entry
// points of the list, each through thisbuild::call.
#pragma once

#define QORVEX_BUILDING
#include "bytestream.h"
#include "qorvex.h"
#include "qorvexentrypoints.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace fault {

using bytes = std::vector<uint8_t>;

#define QORVEX_FAULT_POINTER(name, ...) decltype(&::name) name = nullptr;
struct entrypoints
{
    QORVEX_ENTRYPOINTS(QORVEX_FAULT_POINTER)
};
#undef QORVEX_FAULT_POINTER

// The stand-in, loaded at the first call: a DLL may not load another while
// it is being loaded itself.
const entrypoints &real();

template <qv::entrypoint which> constexpr qv::family familyof = qv::infoof(which).family;
template <qv::entrypoint which> constexpr qv::direction directionof = qv::infoof(which).direction;
template <qv::entrypoint which> constexpr bool decodes = directionof<which> == qv::direction::decode;
template <qv::entrypoint which> constexpr bool removes = directionof<which> == qv::direction::remove;
template <qv::entrypoint which> constexpr bool files = familyof<which> == qv::family::file;
template <qv::entrypoint which> constexpr bool memory = familyof<which> == qv::family::memory;
template <qv::entrypoint which> constexpr bool streams = familyof<which> == qv::family::stream;

template <auto> constexpr bool unhandled = false;

// Where a shape's arguments stand. A shape that the list gains without a
// row here stops the build at the static_assert, which names it.
template <qv::family family, qv::direction direction> struct shape
{
    static_assert(unhandled<family>,
                  "a shape of qorvexentrypoints.h with no row in tests/qvcheck/faults/fault.h");
};
// The encoders and decoders of a family share one shape; each other
// direction has a row of its own.
template <qv::direction direction>
concept codes = direction == qv::direction::encode || direction == qv::direction::decode;
template <qv::direction direction>
requires codes<direction>
struct shape<qv::family::file, direction>
{
    static constexpr size_t source = 0, destination = 1, password = 2, callback = 3;
};
template <> struct shape<qv::family::file, qv::direction::remove>
{
    static constexpr size_t path = 0, callback = 1;
};
template <qv::direction direction>
requires codes<direction>
struct shape<qv::family::stream, direction>
{
    static constexpr size_t input = 0, output = 1, password = 2, callback = 3;
};
template <qv::direction direction>
requires codes<direction>
struct shape<qv::family::memory, direction>
{
    static constexpr size_t input = 0, output = 1, length = 2, password = 3, callback = 4;
};
template <qv::entrypoint which> using shapeof = shape<familyof<which>, directionof<which>>;

// What a fault may touch, asked of the shape rather than of the direction,
// so that a new shape is not taken for one it resembles: a call with a
// password derives a key, a file call with a destination writes a file.
template <qv::entrypoint which> constexpr bool haspassword = requires
{
    shapeof<which>::password;
};
template <qv::entrypoint which> constexpr bool writesfile = files<which> &&requires
{
    shapeof<which>::destination;
};

// The argument at index of a call.
template <size_t index, class... Arguments> auto nth(Arguments... arguments)
{
    return std::get<index>(std::tuple<Arguments...>(arguments...));
}

// The call forwarded with replacement standing between the stand-in and
// the caller's progress callback, which caller then holds. A call without
// a callback stays without.
template <qv::entrypoint which, class Forward, class... Arguments>
auto between(qv_progress replacement, qv_progress &caller, Forward forward, Arguments... arguments)
{
    std::tuple<Arguments...> passed(arguments...);
    qv_progress &callback = std::get<shapeof<which>::callback>(passed);
    caller = callback;
    callback = callback ? replacement : nullptr;
    return std::apply(forward, passed);
}

// The call forwarded with its password, where it has one, as change makes
// it of the caller's.
template <qv::entrypoint which, class Change, class Forward, class... Arguments>
auto withpassword(Change change, Forward forward, Arguments... arguments)
{
    std::tuple<Arguments...> passed(arguments...);
    std::u16string changed;
    if constexpr (haspassword<which>) {
        const char16_t *&password = std::get<shapeof<which>::password>(passed);
        if (password) {
            changed = change(std::u16string(password));
            password = changed.c_str();
        }
    }
    return std::apply(forward, passed);
}

// A result code, with instead in place of from: one code answered for
// another.
template <class Code> Code answeredas(Code rc, uint32_t from, uint32_t instead)
{
    return rc == Code(from) ? Code(instead) : rc;
}

// On POSIX, as the stand-in takes it: UTF-8.
std::filesystem::path pathof(const char16_t *path);
bytes readall(const std::filesystem::path &path);
void writeall(const std::filesystem::path &path, const bytes &data);
// The whole content of a caller's stream; its position stays where it was.
bytes readall(qv_stream *stream);
// What a careless library leaves behind: some bytes under the output's name.
void writepartial(const char16_t *path);
// A careless null check: it reads first, out of the sanitizer's sight, so
// that the read crashes as it would in a release build.
bool isempty(const char16_t *text);
// The names the file has, asked of Windows itself there: its
// std::filesystem::hard_link_count gives 1 for every file.
uintmax_t linkcount(const std::filesystem::path &file, std::error_code &error);
// The file that a delete of path has renamed in its folder
// (".qvdelete..."), or an empty path while it has none.
std::filesystem::path renamedfordelete(const std::filesystem::path &path);
// On Linux, a descriptor of this process's open file in folder that has no
// name (an output's temporary), or -1.
int unnamedin(const std::filesystem::path &folder);

// The whole input of a file or a stream call.
template <qv::entrypoint which, class Input> bytes inputof(Input input)
{
    if constexpr (files<which>)
        return readall(pathof(input));
    else
        return readall(*input);
}

// A stream of the build's own, in memory.
using bufferstream = qv::bytestream<bytes>;

// The stand-in's layout: a 346-byte prefix, then records of a 1 MiB chunk
// and a 16-byte tag.
constexpr size_t prefix = QV_MINIMUM_ENCODED_SIZE, record = (1 << 20) + 16;

// The Argon2id cost that an encoded header asks for, in the stand-in's
// format (memory, passes and lanes at 102, 106 and 110); all 0 for an input
// shorter than the prefix.
struct kdfcost
{
    uint32_t memorykib = 0, passes = 0, lanes = 0;
};
kdfcost costof(const bytes &encoded);

} // namespace fault

// thisbuild's one member: the call of entry point `which`, forward the
// stand-in's.
#define QORVEX_FAULT_CALL                                                                                    \
    template <qv::entrypoint which, class Forward, class... Arguments>                                       \
    static auto call([[maybe_unused]] Forward forward, [[maybe_unused]] Arguments... arguments)

#define QORVEX_FAULT_EXPAND(...) __VA_ARGS__
#define QORVEX_FAULT_FUNCTION(name, result, parameters, arguments)                                           \
    result name parameters                                                                                   \
    {                                                                                                        \
        return thisbuild::call<qv::entrypoint::name>([](auto... a) { return fault::real().name(a...); },     \
                                                     QORVEX_FAULT_EXPAND arguments);                         \
    }
// One entry point of the list, through thisbuild::call.
#define QORVEX_FAULT_EXPORT(name, family, direction)                                                         \
    QORVEX_SHAPE(QORVEX_FAULT_FUNCTION, name, family, direction)
#define QORVEX_FAULT_EXPORTS() QORVEX_ENTRYPOINTS(QORVEX_FAULT_EXPORT)
