// SPDX-License-Identifier: GPL-3.0-or-later
// The stream decoder's contract on any bytes: one of its codes and, unless
// it succeeds, nothing written to the output; the caller's stream pointers
// stay as they were.
#pragma once

#include "bytestream.h"

#include <cstdlib>
#include <vector>

inline void decodeandcheck(const uint8_t *data, size_t size)
{
    qv::bytestream<std::vector<uint8_t>> in, out;
    in.bytes.assign(data, data + size);
    in.position = int64_t(size / 2);
    qv_stream *inp = &in, *outp = &out;
    const int32_t rc = decodeStream_qv(&inp, &outp, u"fuzz", nullptr);
    if (rc != QV_SUCCESS && rc != QV_INVALID_DATA && rc != QV_INVALID_PASSWORD && rc != QV_NOT_ENOUGH_MEMORY)
        std::abort();
    if (rc != QV_SUCCESS && !out.bytes.empty())
        std::abort();
    if (inp != &in || outp != &out)
        std::abort();
}
