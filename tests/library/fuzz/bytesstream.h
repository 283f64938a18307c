// A growable stream over a byte vector, for the fuzz targets and their seeds.
#pragma once

#include "qorvex.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// The callbacks cast the stream pointer back to this struct, so reading, writing and seeking share
// one vector. Reading starts at position and advances it, while writing appends at the end and
// leaves position alone. Seeking counts the offset from the start, whatever the origin.
struct bytesstream : qv_stream
{
    std::vector<uint8_t> bytes;
    int64_t position = 0;

    bytesstream()
        : qv_stream{
              [](qv_stream *s, void *buffer, int64_t count) -> int64_t {
                  auto &self = *static_cast<bytesstream *>(s);
                  // Cuts the request to what is left: with 10 bytes and position 8, asking for 4
                  // gives 2, and the next read gives 0.
                  const int64_t n = std::min<int64_t>(count, int64_t(self.bytes.size()) - self.position);
                  std::copy_n(self.bytes.data() + self.position, n, static_cast<uint8_t *>(buffer));
                  self.position += n;
                  return n;
              },
              [](qv_stream *s, const void *buffer, int64_t count) -> int64_t {
                  auto &self = *static_cast<bytesstream *>(s);
                  const auto *at = static_cast<const uint8_t *>(buffer);
                  self.bytes.insert(self.bytes.end(), at, at + count);
                  return count;
              },
              [](qv_stream *s, int64_t offset, int) -> int64_t {
                  return static_cast<bytesstream *>(s)->position = offset;
              },
              [](qv_stream *s) -> int64_t { return int64_t(static_cast<bytesstream *>(s)->bytes.size()); }}
    {
    }
};
