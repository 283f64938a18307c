// SPDX-License-Identifier: GPL-3.0-or-later
/*
 * qorvexentrypoints.h - every entry point of qorvex.h, once.
 *
 * QORVEX_ENTRYPOINTS(X) expands X(name, family, direction) for each function
 * in the order the header declares them: family is file, stream or memory,
 * direction is encode, decode or remove. Whatever must name all of them (the
 * export map and its checks, run-time loaders, the tables of operations in the
 * console, qvcheck and the tests) is made from this list, so that a new
 * function is added here and where it is built, used or tested. A macro that
 * needs only the name takes (name, ...).
 * The build reads the names with a regular expression: keep one X(...) a line.
 *
 * QORVEX_SHAPE(M, name, family, direction) expands M(name, result,
 * (parameters), (arguments)) with the signature that the functions of that
 * family and direction share, so that a library made of the list (a fake, a
 * wrapper) defines them all from it. Each shape is checked against qorvex.h
 * wherever a function is defined with it.
 */
#ifndef QORVEXENTRYPOINTS_H
#define QORVEXENTRYPOINTS_H

#define QORVEX_ENTRYPOINTS(X)                                                                                \
    X(encodefile_qv, file, encode)                                                                           \
    X(decodefile_qv, file, decode)                                                                           \
    X(deletefile_qv, file, remove)                                                                           \
    X(encodeStream_qv, stream, encode)                                                                       \
    X(decodeStream_qv, stream, decode)                                                                       \
    X(encodeMemory_qv, memory, encode)                                                                       \
    X(decodeMemory_qv, memory, decode)

#define QORVEX_SHAPE(M, name, family, direction) QORVEX_SHAPE_##family##_##direction(M, name)
#define QORVEX_SHAPE_file_encode(M, name)                                                                    \
    M(name, int32_t,                                                                                         \
      (const char16_t *source, const char16_t *destination, const char16_t *password, qv_progress callback), \
      (source, destination, password, callback))
#define QORVEX_SHAPE_file_decode QORVEX_SHAPE_file_encode
#define QORVEX_SHAPE_file_remove(M, name)                                                                    \
    M(name, uint32_t, (const char16_t *path, qv_progress callback), (path, callback))
#define QORVEX_SHAPE_stream_encode(M, name)                                                                  \
    M(name, int32_t,                                                                                         \
      (qv_stream * *input, qv_stream * *output, const char16_t *password, qv_progress callback),             \
      (input, output, password, callback))
#define QORVEX_SHAPE_stream_decode QORVEX_SHAPE_stream_encode
#define QORVEX_SHAPE_memory_encode(M, name)                                                                  \
    M(name, int32_t,                                                                                         \
      (const uint8_t *input, uint8_t *output, uint32_t length, const char16_t *password,                     \
       qv_progress callback),                                                                                \
      (input, output, length, password, callback))
#define QORVEX_SHAPE_memory_decode QORVEX_SHAPE_memory_encode

#ifdef __cplusplus
#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

namespace qv {

enum class family
{
    file,
    stream,
    memory
};

enum class direction
{
    encode,
    decode,
    remove
};

// One enumerator a function, named as the function, in the list's order.
#define QORVEX_ENUMERATOR(name, ...) name,
enum class entrypoint
{
    QORVEX_ENTRYPOINTS(QORVEX_ENUMERATOR)
};
#undef QORVEX_ENUMERATOR

struct entrypointinfo
{
    entrypoint which;
    std::string_view name;
    qv::family family;
    qv::direction direction;
};

#define QORVEX_INFO(name, kind, way) entrypointinfo{entrypoint::name, #name, family::kind, direction::way},
inline constexpr std::array entrypoints{QORVEX_ENTRYPOINTS(QORVEX_INFO)};
#undef QORVEX_INFO

constexpr const entrypointinfo &infoof(entrypoint which)
{
    return entrypoints.at(static_cast<std::size_t>(which));
}

// True once check.operator()<which>() holds for each entry point, in the
// list's order. A table that needs a row for each checks it so: a
// static_assert in check fails with the entry point named as which.
template <class Check> constexpr bool everyentrypoint(Check check)
{
    return [&]<std::size_t... index>(std::index_sequence<index...>)
    {
        return (check.template operator()<entrypoints[index].which>() && ...);
    }
    (std::make_index_sequence<entrypoints.size()>());
}

// Every entry point has the shape of its family and direction: a missing
// one is named here, as an undeclared QORVEX_SHAPE_family_direction.
#define QORVEX_SHAPED(...) true
#define QORVEX_SHAPECHECK(name, family, direction)                                                           \
    static_assert(QORVEX_SHAPE(QORVEX_SHAPED, name, family, direction),                                      \
                  "define QORVEX_SHAPE_" #family "_" #direction " in qorvexentrypoints.h");
QORVEX_ENTRYPOINTS(QORVEX_SHAPECHECK)
#undef QORVEX_SHAPECHECK
#undef QORVEX_SHAPED

} // namespace qv
#endif

#endif
