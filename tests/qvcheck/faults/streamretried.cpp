// SPDX-License-Identifier: GPL-3.0-or-later
// A caller's stream function that answers -1 is asked once more, as a
// retry loop would: a call of that stream after its error (stream.noretry).
#include "fault.h"

#include <tuple>

namespace {
// Stands between the stand-in and one of the caller's streams.
struct retrying : qv_stream
{
    qv_stream *inner = nullptr;
    // What the stand-in gets: the address of a variable holding this.
    qv_stream *self = nullptr;

    static qv_stream *of(qv_stream *s) { return static_cast<retrying *>(s)->inner; }
    void wrap(qv_stream *stream)
    {
        inner = stream;
        self = this;
        read = stream->read ? +[](qv_stream *s, void *buffer, int64_t count) {
            const int64_t n = of(s)->read(of(s), buffer, count);
            return n == -1 ? of(s)->read(of(s), buffer, count) : n;
        } : nullptr;
        write = stream->write ? +[](qv_stream *s, const void *buffer, int64_t count) {
            const int64_t n = of(s)->write(of(s), buffer, count);
            return n == -1 ? of(s)->write(of(s), buffer, count) : n;
        } : nullptr;
        seek = stream->seek ? +[](qv_stream *s, int64_t offset, int origin) {
            const int64_t n = of(s)->seek(of(s), offset, origin);
            return n == -1 ? of(s)->seek(of(s), offset, origin) : n;
        } : nullptr;
        size = stream->size ? +[](qv_stream *s) {
            const int64_t n = of(s)->size(of(s));
            return n == -1 ? of(s)->size(of(s)) : n;
        } : nullptr;
    }
};

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        std::tuple<Arguments...> passed(arguments...);
        if constexpr (fault::streams<which>) {
            qv_stream **&input = std::get<0>(passed), **&output = std::get<1>(passed);
            // One stream as both, or a null one, stays the stand-in's to refuse.
            static retrying in, out;
            if (input && output && *input && *output && *input != *output) {
                in.wrap(*input);
                out.wrap(*output);
                input = &in.self;
                output = &out.self;
            }
        }
        return std::apply(forward, passed);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
