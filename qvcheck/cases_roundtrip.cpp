// SPDX-License-Identifier: GPL-3.0-or-later
// Round trips of every pair across the sizes where a chunked format
// changes, the header of the encoded form, and the memory pair's promises.
#include "cases.h"

#include <cstring>

namespace qvcheck {

namespace {

// The order is bytes, id, label, aroundchunk. addroundtrips makes a file case and a stream case of
// each row, but a memory case only where the last field is false, so these six rows give six, six
// and three cases. The last row puts a tail of 3 bytes after five whole chunks.
const sizerow sizes[] = {{0, "0", "0 bytes", false},
                         {1, "1", "1 byte", false},
                         {chunk - 1, "chunk-1", "chunk - 1", true},
                         {chunk, "chunk", "chunk", true},
                         {chunk + 1, "chunk+1", "chunk + 1", true},
                         {5 * chunk + 3, "5mib+3", "5 MiB + 3", false}};

// Goes into the design field of the file and stream cases whose row has aroundchunk set; the other
// rows get an empty string there.
const char *chunkdesign = "sizes around the stand-in's 1 MiB chunk";

// Encodes plain to encoded, decodes that to decoded, and puts both codes and what the folder then
// holds into one line of text. Its wording and order have to match the expected text in
// addroundtrips, so change the two together.
observation filetrip(context &c, size_t size)
{
    const bytes original = content(size, size);
    writefile(c.file("plain"), original);
    // Kept in locals because encoded is the output of the first call and the input of the second.
    const auto plain = sys::utf16(c.file("plain")), encoded = sys::utf16(c.file("encoded")),
               decoded = sys::utf16(c.file("decoded"));
    const int32_t encoding = c.qv.encodefile_qv(plain.c_str(), encoded.c_str(), c.password.c_str(), nullptr);
    const int32_t decoding =
        c.qv.decodefile_qv(encoded.c_str(), decoded.c_str(), c.password.c_str(), nullptr);
    // The folder is listed after both calls, so a temporary file left behind would show as a
    // fourth name beside decoded, encoded and plain.
    return {code(encoding) + ", " + code(decoding) + ", " + compared(readfile(c.file("decoded")), original) +
                (readfile(c.file("plain")) == original ? ", source kept" : ", source changed") + ", left " +
                joined(entries(c.folder)),
            "", ""};
}

// The console fills the input stream and hands it over unrewound.
observation streamtrip(context &c, size_t size)
{
    const bytes original = content(size, size + 1);
    memorystream in(original), out;
    // With the position at the end, an encoder that reads from where the stream stands gets
    // nothing: for 1 byte the position is 1. The original comes back only if the call goes to the
    // start itself.
    in.position = int64_t(in.bytes.size());
    // The calls take the address of a stream pointer and could put another stream there. These
    // locals let the comparison afterwards notice that.
    qv_stream *input = &in, *output = &out;
    const int32_t encoding = c.qv.encodeStream_qv(&input, &output, c.password.c_str(), nullptr);
    bool kept = input == &in && output == &out;
    memorystream back(out.bytes), result;
    // The middle is a second wrong place to start from. An encoding of 346 bytes would be read
    // from byte 173, which is already past its 90-byte header.
    back.position = int64_t(back.bytes.size() / 2);
    qv_stream *encodedin = &back, *decodedout = &result;
    const int32_t decoding = c.qv.decodeStream_qv(&encodedin, &decodedout, c.password.c_str(), nullptr);
    kept = kept && encodedin == &back && decodedout == &result;
    return {code(encoding) + ", " + code(decoding) + ", " + compared(result.bytes, original) +
                (kept ? ", streams kept" : ", streams replaced"),
            "", ""};
}

// Both buffers one byte longer, as the console allocates them: that byte
// stays as it was.
observation memorytrip(context &c, size_t size)
{
    const bytes original = content(size, size + 2);
    // Never a null pointer, not even for length 0.
    bytes input = original, encoded(size + 1, 0x5A), decoded(size + 1, 0xA5);
    // This byte lies past length and is no part of the input. For size 0 it is the one element
    // that gives the vector storage to point to.
    input.push_back(0);
    // Leaves out the extra byte. The largest size in the table is a little over 5 MiB, so the
    // narrowing loses nothing.
    const auto length = uint32_t(size);
    const int32_t encoding =
        c.qv.encodeMemory_qv(input.data(), encoded.data(), length, c.password.c_str(), nullptr);
    const int32_t decoding =
        c.qv.decodeMemory_qv(encoded.data(), decoded.data(), length, c.password.c_str(), nullptr);
    // Must run before the pop_back below removes decoded's marker. Encoded's marker is looked at
    // after the decode too, so a decode that writes there also shows. For size 0 the marker is the
    // whole buffer.
    const bool kept = encoded.back() == 0x5A && decoded.back() == 0xA5;
    // Back to exactly size bytes, as the comparison is with original, which never had the extra
    // byte.
    decoded.pop_back();
    return {code(encoding) + ", " + code(decoding) + ", " + compared(decoded, original) +
                (kept ? ", length kept" : ", wrote past the length"),
            "", ""};
}

// What the console's recognition rule relies on.
std::string headerfacts(const bytes &encoded)
{
    // The length is tested first because memcmp and mismatch both read QV_FILEHEADER_LENGTH bytes
    // of encoded. The offset reported counts from 0: if the first three bytes agree and the fourth
    // does not, the text says byte 3.
    std::string facts;
    if (encoded.size() < QV_FILEHEADER_LENGTH)
        facts = "no header";
    else if (std::memcmp(encoded.data(), QV_FILEHEADER, QV_FILEHEADER_LENGTH) == 0)
        facts = "90-byte header";
    else
        facts = "header differs at byte " +
                std::to_string(std::mismatch(encoded.begin(), encoded.begin() + QV_FILEHEADER_LENGTH,
                                             reinterpret_cast<const uint8_t *>(QV_FILEHEADER))
                                   .first -
                               encoded.begin());
    // An encoding below the minimum is reported with its real size: 200 bytes with a right header
    // give "90-byte header, 200 bytes". The 90 and 346 in the texts are literals, so they have to
    // follow the two constants by hand.
    return facts + ", " +
           (encoded.size() >= QV_MINIMUM_ENCODED_SIZE ? "at least 346 bytes"
                                                      : std::to_string(encoded.size()) + " bytes");
}

// Encodes an empty file, the smallest input there is, so that the minimum size is tested without
// any content to make up the length.
observation fileheader(context &c)
{
    writefile(c.file("empty"), {});
    const auto empty = sys::utf16(c.file("empty")), encoded = sys::utf16(c.file("encoded"));
    const int32_t rc = c.qv.encodefile_qv(empty.c_str(), encoded.c_str(), c.password.c_str(), nullptr);
    return {code(rc) + ", " + headerfacts(readfile(c.file("encoded"))), "", ""};
}

// The same check on an empty memory stream. Its expected text equals that of the file case, which
// holds both forms to one header and one minimum.
observation streamheader(context &c)
{
    memorystream in, out;
    qv_stream *input = &in, *output = &out;
    const int32_t rc = c.qv.encodeStream_qv(&input, &output, c.password.c_str(), nullptr);
    return {code(rc) + ", " + headerfacts(out.bytes), "", ""};
}

observation deterministic(context &c)
{
    const bytes input = content(1000, 3);
    bytes once(input.size() + 1), twice(input.size() + 1);
    const auto length = uint32_t(input.size());
    const int32_t first =
        c.qv.encodeMemory_qv(input.data(), once.data(), length, c.password.c_str(), nullptr);
    const int32_t second =
        c.qv.encodeMemory_qv(input.data(), twice.data(), length, c.password.c_str(), nullptr);
    // Both lose their extra byte before the comparisons. At 1001 bytes, once could never equal the
    // 1000 bytes of input, and "not the input" would be true whatever the call did.
    once.pop_back();
    twice.pop_back();
    // Equal outputs alone would also come from a call that merely copies its input, hence the
    // second comparison.
    return {code(first) + ", " + code(second) + (once == twice ? ", same output twice" : ", outputs differ") +
                (once == input ? ", the input itself" : ", not the input"),
            "", ""};
}

// Each file or stream gets a salt of its own: one input encoded twice
// under one password gives two encodings that differ past the header.
observation distinct(context &c, bool files)
{
    const bytes input = content(1000, 8);
    bytes made[2];
    int32_t rc[2];
    writefile(c.file("plain"), input);
    // In the file branch both passes write to the same path, so the second encode meets the first
    // one's output and still has to return 0.
    for (int i = 0; i < 2; ++i) {
        if (files) {
            const auto plain = sys::utf16(c.file("plain")), encoded = sys::utf16(c.file("encoded"));
            rc[i] = c.qv.encodefile_qv(plain.c_str(), encoded.c_str(), c.password.c_str(), nullptr);
            // Read within the pass, before the next one replaces the file.
            made[i] = readfile(c.file("encoded"));
        } else {
            // New streams in each pass, so that no position or output carries over from the first
            // to the second.
            memorystream in(input), out;
            qv_stream *inp = &in, *outp = &out;
            rc[i] = c.qv.encodeStream_qv(&inp, &outp, c.password.c_str(), nullptr);
            made[i] = std::move(out.bytes);
        }
    }
    return {code(rc[0]) + ", " + code(rc[1]) +
                (made[0] == made[1] ? ", the same encoding twice" : ", encodings differ"),
            "", ""};
}

} // namespace

// The span refers to the static table above, so it stays valid for the whole run.
std::span<const sizerow> roundtripsizes()
{
    return sizes;
}

void addroundtrips(std::vector<testcase> &table)
{
    table.push_back({"header.file",
                     "header, encoded file",
                     "0, 90-byte header, at least 346 bytes",
                     {"encodefile_qv"},
                     "",
                     fileheader,
                     {"format.header", "format.minimumsize"}});
    table.push_back({"header.stream",
                     "header, encoded stream",
                     "0, 90-byte header, at least 346 bytes",
                     {"encodeStream_qv"},
                     "",
                     streamheader,
                     {"format.header", "stream.sameform"}});
    for (const sizerow &s : sizes) {
        const std::string design = s.aroundchunk ? chunkdesign : "";
        // The size is copied for the lambdas below to capture by value, since they are stored in
        // the table and run after this loop has ended.
        const size_t n = s.bytes;
        table.push_back({std::string("roundtrip.file.") + s.id,
                         std::string("round trip, file, ") + s.label,
                         "0, 0, same bytes, source kept, left decoded encoded plain",
                         {"encodefile_qv", "decodefile_qv"},
                         design,
                         [n](context &c) { return filetrip(c, n); },
                         {"encodefile.encodes", "decodefile.decodes", "encodefile.sourcekept",
                          "encodefile.atomic", "call.synchronous", "progress.optional"}});
        table.push_back({std::string("roundtrip.stream.") + s.id,
                         std::string("round trip, stream, ") + s.label,
                         "0, 0, same bytes, streams kept",
                         {"encodeStream_qv", "decodeStream_qv"},
                         design,
                         [n](context &c) { return streamtrip(c, n); },
                         {"stream.wholeinput", "stream.owned", "call.synchronous", "progress.optional"}});
        // The memory pair has no chunks: the sizes around them say nothing more.
        if (!s.aroundchunk)
            table.push_back(
                {std::string("roundtrip.memory.") + s.id,
                 std::string("round trip, memory, ") + s.label,
                 "0, 0, same bytes, length kept",
                 {"encodeMemory_qv", "decodeMemory_qv"},
                 "",
                 [n](context &c) { return memorytrip(c, n); },
                 {"memorypair.inverse", "memorypair.length", "call.synchronous", "progress.optional"}});
    }
    table.push_back({"encode.distinct.file",
                     "file encoded twice",
                     "0, 0, encodings differ",
                     {"encodefile_qv"},
                     "",
                     [](context &c) { return distinct(c, true); },
                     {"format.salt"}});
    table.push_back({"encode.distinct.stream",
                     "stream encoded twice",
                     "0, 0, encodings differ",
                     {"encodeStream_qv"},
                     "",
                     [](context &c) { return distinct(c, false); },
                     {"format.salt"}});
    table.push_back({"memory.deterministic",
                     "memory, deterministic",
                     "0, 0, same output twice, not the input",
                     {"encodeMemory_qv"},
                     "",
                     deterministic,
                     {"memorypair.deterministic"}});
}

} // namespace qvcheck
