// SPDX-License-Identifier: GPL-3.0-or-later
// A growable stream over bytes in memory, through the qv_stream interface of
// qorvex.h, for qvcheck and the tests: reads and writes at the position,
// which any origin moves; a failing read or write can be asked for. Bytes is
// a contiguous container of bytes (std::vector<uint8_t>, QByteArray).
#pragma once

#include "qorvex.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace qv {

template <class Bytes> struct bytestream : qv_stream
{
    Bytes bytes;
    int64_t position = 0;
    // The call returns -1.
    bool failread = false;
    bool failwrite = false;

    explicit bytestream(Bytes initial = {})
        : qv_stream{&readcall, &writecall, &seekcall, &sizecall}, bytes(std::move(initial))
    {
    }
    bytestream(const bytestream &) = delete;
    bytestream &operator=(const bytestream &) = delete;

private:
    static bytestream &self(qv_stream *stream) { return *static_cast<bytestream *>(stream); }
    static int64_t length(const bytestream &s) { return static_cast<int64_t>(s.bytes.size()); }

    static int64_t readcall(qv_stream *stream, void *buffer, int64_t count)
    {
        bytestream &s = self(stream);
        if (s.failread || count < 0)
            return -1;
        const int64_t n = std::clamp<int64_t>(length(s) - s.position, 0, count);
        if (n > 0)
            std::memcpy(buffer, s.bytes.data() + s.position, static_cast<size_t>(n));
        s.position += n;
        return n;
    }
    static int64_t writecall(qv_stream *stream, const void *buffer, int64_t count)
    {
        bytestream &s = self(stream);
        if (s.failwrite || count < 0)
            return -1;
        if (length(s) < s.position + count)
            s.bytes.resize(static_cast<typename Bytes::size_type>(s.position + count));
        if (count > 0)
            std::memcpy(s.bytes.data() + s.position, buffer, static_cast<size_t>(count));
        s.position += count;
        return count;
    }
    static int64_t seekcall(qv_stream *stream, int64_t offset, int origin)
    {
        bytestream &s = self(stream);
        const int64_t base = origin == QV_SEEK_SET ? 0 : origin == QV_SEEK_CUR ? s.position : length(s);
        if (base + offset < 0)
            return -1;
        return s.position = base + offset;
    }
    static int64_t sizecall(qv_stream *stream) { return length(self(stream)); }
};

} // namespace qv
