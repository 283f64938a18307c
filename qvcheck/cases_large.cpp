// SPDX-License-Identifier: GPL-3.0-or-later
// A big file through encode and decode, with the time and the throughput
// of each. Written and compared a piece at a time: it need not fit memory.
#include "cases.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>

namespace qvcheck {

namespace {

// The writer and the comparer both step by this size, so they ask the content stream for the same
// run of lengths, and no buffer grows with the file.
constexpr size_t piece = 1 << 20;

bool writecontent(const std::filesystem::path &path, uint64_t size, uint64_t seed)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    contentstream source(seed);
    bytes buffer(piece);
    // A failed write ends the loop through the stream's state. A size of 0 skips it and leaves an
    // empty file.
    for (uint64_t left = size; out && left > 0;) {
        const size_t n = size_t(std::min<uint64_t>(left, piece));
        source.fill(buffer.data(), n);
        out.write(reinterpret_cast<const char *>(buffer.data()), std::streamsize(n));
        left -= n;
    }
    // Flushing brings out an error still held in the buffer, such as a full disk, before the file
    // is used as input.
    return bool(out.flush());
}

// Makes the wanted bytes again from the seed instead of reading the input file back, so size and
// seed must be those given to writecontent.
std::string samecontent(const std::filesystem::path &path, uint64_t size, uint64_t seed)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "no output";
    std::error_code error;
    // The loop below stops at size and would miss extra bytes at the end. A failed query yields
    // the largest value and so also lands here.
    if (std::filesystem::file_size(path, error) != size)
        return "another size";
    contentstream source(seed);
    bytes wanted(piece), got(piece);
    for (uint64_t at = 0; at < size; at += piece) {
        const size_t n = size_t(std::min<uint64_t>(size - at, piece));
        source.fill(wanted.data(), n);
        // A short read counts as a difference too. The offset reported is the start of the piece,
        // not the first wrong byte.
        if (!in.read(reinterpret_cast<char *>(got.data()), std::streamsize(n)) ||
            !std::equal(got.begin(), got.begin() + n, wanted.begin()))
            return "differs in the piece at byte " + std::to_string(at);
    }
    return "same bytes";
}

std::string rate(double seconds, uint64_t size)
{
    char text[64];
    // 512 MiB in 4 seconds gives "4.00 s 128 MiB/s"; the test avoids dividing by zero when the
    // clock has not moved.
    std::snprintf(text, sizeof text, "%.2f s %.0f MiB/s", seconds,
                  seconds > 0 ? double(size) / double(1 << 20) / seconds : 0.0);
    return text;
}

} // namespace

void addlarge(std::vector<testcase> &table, unsigned mebibytes)
{
    // Widened before the shift: 4096 MiB is 2^32 bytes, which 32 bits cannot hold.
    const uint64_t size = uint64_t(mebibytes) << 20;
    table.push_back({"large.file",
                     "large file, " + std::to_string(mebibytes) + " MiB",
                     "0, 0, same bytes",
                     {"encodefile_qv", "decodefile_qv"},
                     "",
                     [size](context &c) {
                         if (!writecontent(c.file("plain"), size, 11))
                             return observation{"cannot write the input", "", ""};
                         const auto plain = sys::utf16(c.file("plain")),
                                    encoded = sys::utf16(c.file("encoded")),
                                    decoded = sys::utf16(c.file("decoded"));
                         using clock = std::chrono::steady_clock;
                         const auto start = clock::now();
                         const int32_t encoding =
                             c.qv.encodefile_qv(plain.c_str(), encoded.c_str(), c.password.c_str(), nullptr);
                         const auto middle = clock::now();
                         const int32_t decoding = c.qv.decodefile_qv(encoded.c_str(), decoded.c_str(),
                                                                     c.password.c_str(), nullptr);
                         const auto end = clock::now();
                         const auto seconds = [](auto d) { return std::chrono::duration<double>(d).count(); };
                         // The times differ from run to run, so they stay out of the first string,
                         // which has the form of the expected text. The comparison runs after the
                         // last clock reading and is not timed.
                         return observation{code(encoding) + ", " + code(decoding) + ", " +
                                                samecontent(c.file("decoded"), size, 11),
                                            "encode " + rate(seconds(middle - start), size) + ", decode " +
                                                rate(seconds(end - middle), size),
                                            ""};
                     },
                     {"encodefile.encodes", "decodefile.decodes"}});
}

} // namespace qvcheck
