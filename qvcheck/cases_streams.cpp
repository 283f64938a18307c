// SPDX-License-Identifier: GPL-3.0-or-later
// What the stream pair promises about the caller's streams: an input that
// fails or ends early, an output that takes less than it is given, one
// stream as both; and the memory pair working in place.
#include "operations.h"

namespace qvcheck {

namespace {

using qv::entrypoint;

// The replaced stream functions receive just the base pointer. The cast down is not checked at run
// time, and holds because streamfault installs them on memorystream objects alone.
memorystream &self(qv_stream *stream)
{
    return *static_cast<memorystream *>(stream);
}

enum class fault
{
    readfails,
    sizetoolarge,
    shortwrite,
    onestream
};

// One fault, from which addstreamcases makes an encode case and a decode case. The id becomes the
// middle of the case's name, as in "stream.shortwrite." followed by the operation's id.
struct faultrow
{
    fault which;
    const char *id;
    const char *label;
    // Of the encode; a decode also writes nothing.
    const char *expected;
    std::string_view promise;
};

const faultrow faults[] = {
    {fault::readfails, "readfails", "the input's read fails", "5", "stream.inputfails"},
    {fault::sizetoolarge, "inputshort", "the input ends before its size", "5", "stream.inputfails"},
    {fault::shortwrite, "shortwrite", "the output takes one byte less", "112", "stream.outputfails"},
    {fault::onestream, "onestream", "one stream as input and output", "87", "stream.invalid"},
};

// The row's promise, and for a decode that it writes nothing.
std::vector<std::string_view> promisesof(entrypoint op, const faultrow &f)
{
    // A short write is left out because there the output does accept bytes, and one stream as both
    // is judged by whether it stays unchanged.
    if (decodes(op) && (f.which == fault::readfails || f.which == fault::sizetoolarge))
        return {f.promise, "stream.authenticatedfirst"};
    return {f.promise};
}

observation streamfault(context &c, entrypoint op, fault which)
{
    const bool decoding = decodes(op);
    memorystream in(decoding ? c.encodedsample() : c.plainsample()), out;
    qv_stream *input = &in, *output = &out;
    switch (which) {
    case fault::readfails:
        in.failread = true;
        break;
    case fault::sizetoolarge:
        // The bytes stay whole and just the reported size grows by 100, so reading runs dry 100
        // bytes before the announced end.
        in.size = [](qv_stream *s) -> int64_t { return int64_t(self(s).bytes.size()) + 100; };
        break;
    case fault::shortwrite:
        out.write = [](qv_stream *s, const void *buffer, int64_t count) -> int64_t {
            memorystream &m = self(s);
            // A write of 4096 bytes stores and returns 4095, and a write of 1 returns 0. The test
            // for zero keeps the count from becoming -1.
            const int64_t taken = count > 0 ? count - 1 : 0;
            m.bytes.insert(m.bytes.end(), static_cast<const uint8_t *>(buffer),
                           static_cast<const uint8_t *>(buffer) + taken);
            m.position += taken;
            return taken;
        };
        break;
    case fault::onestream:
        output = &in;
        break;
    }
    // Copied before the call, since with one stream as both the call could write into in itself.
    const bytes before = in.bytes;
    const int32_t rc = decoding ? c.qv.decodeStream_qv(&input, &output, c.password.c_str(), nullptr)
                                : c.qv.encodeStream_qv(&input, &output, c.password.c_str(), nullptr);
    std::string got = code(rc);
    // These branches have to agree with expectation, which builds the text this result is held
    // against. After a short write nothing is added, as the amount written is not judged.
    if (which == fault::onestream)
        got += in.bytes == before ? ", stream unchanged" : ", stream changed";
    else if (decoding && which != fault::shortwrite)
        got += out.bytes.empty() ? ", no output" : ", " + std::to_string(out.bytes.size()) + " bytes written";
    return {got, "", ""};
}

// For a failing read this gives "5" for the encode and "5, no output" for the decode. One stream
// as both gives "87, stream unchanged" for either.
std::string expectation(entrypoint op, const faultrow &f)
{
    std::string text = f.expected;
    if (f.which == fault::onestream)
        return text + ", stream unchanged";
    if (decodes(op) && f.which != fault::shortwrite)
        text += ", no output";
    return text;
}

// In place, output being input, the pair gives what it gives apart.
observation inplace(context &c)
{
    const bytes original = content(1000, 41);
    const auto length = uint32_t(original.size());
    bytes apart(original.size() + 1), buffer = original;
    buffer.push_back(0);
    // The yardstick for the call in place. Comparing the two works because the same input and
    // password give the same output, which memory.deterministic checks.
    const int32_t reference =
        c.qv.encodeMemory_qv(original.data(), apart.data(), length, c.password.c_str(), nullptr);
    apart.pop_back();
    const int32_t encoding =
        c.qv.encodeMemory_qv(buffer.data(), buffer.data(), length, c.password.c_str(), nullptr);
    // Taken now, because the decode below overwrites the encoded bytes in buffer. The range ends
    // with apart, so buffer's extra last byte is not compared.
    const bool same = std::equal(apart.begin(), apart.end(), buffer.begin());
    const int32_t decoding =
        c.qv.decodeMemory_qv(buffer.data(), buffer.data(), length, c.password.c_str(), nullptr);
    buffer.pop_back();
    return {code(reference) + ", " + code(encoding) + ", " + code(decoding) +
                (same ? ", in place as apart" : ", in place differs") + ", " + compared(buffer, original),
            "", ""};
}

} // namespace

void addstreamcases(std::vector<testcase> &table)
{
    for (entrypoint op : {entrypoint::encodeStream_qv, entrypoint::decodeStream_qv}) {
        // The enumerator's value serves as the index, so the rows of operations() must keep the
        // order of entrypoint.
        const operationrow &row = operations().at(size_t(op));
        for (const faultrow &f : faults)
            table.push_back({"stream." + std::string(f.id) + "." + row.id,
                             std::string(f.label) + ", " + row.label, expectation(op, f), row.needs, "",
                             [op, which = f.which](context &c) { return streamfault(c, op, which); },
                             promisesof(op, f)});
    }
    table.push_back({"memory.inplace",
                     "memory, in place",
                     "0, 0, 0, in place as apart, same bytes",
                     {"encodeMemory_qv", "decodeMemory_qv"},
                     "",
                     inplace,
                     {"memorypair.inplace"}});
}

} // namespace qvcheck
