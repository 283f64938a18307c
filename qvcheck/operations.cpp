// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations.h"

#include <chrono>
#include <stdexcept>

namespace qvcheck {

namespace {

// No default in these switches: a direction or family that the list gains
// stops the build here until it has its word.
const char *wordof(qv::direction direction)
{
    switch (direction) {
    case qv::direction::encode:
        return "encode";
    case qv::direction::decode:
        return "decode";
    case qv::direction::remove:
        return "delete";
    }
    // Each listed direction returns above, so only a value cast into the enum from outside its
    // list gets this far.
    throw std::logic_error("a direction outside the list");
}

const char *wordof(qv::family family)
{
    switch (family) {
    case qv::family::file:
        return "file";
    case qv::family::stream:
        return "stream";
    case qv::family::memory:
        return "memory";
    }
    // As for a direction: only a value that is none of the listed families gets here.
    throw std::logic_error("a family outside the list");
}

// The first word is made a std::string because + does not join two plain char pointers. An encode
// of the file family becomes "encode file".
std::string labelof(const qv::entrypointinfo &info)
{
    return std::string(wordof(info.direction)) + " " + wordof(info.family);
}

} // namespace

// The direction alone decides, so the memory pair and the streams count as much as the files do.
bool deriveskey(qv::entrypoint op)
{
    switch (qv::infoof(op).direction) {
    case qv::direction::encode:
    case qv::direction::decode:
        return true;
    case qv::direction::remove:
        return false;
    }
    throw std::logic_error("a direction outside the list");
}

void addfilecoders(std::vector<testcase> &table, const std::vector<filecoderrow> &rows)
{
    // The operations are the outer loop, so two rows give encode, encode, decode, decode in the
    // table.
    for (qv::entrypoint op : {qv::entrypoint::encodefile_qv, qv::entrypoint::decodefile_qv}) {
        // The enumerator's value serves as the index, so qv::entrypoints must list its entries in
        // the enum's order. at() throws for an index past the end, but two entries that changed
        // places would go unnoticed.
        const operationrow &row = operations().at(size_t(op));
        // Each closure holds its own copy of observe and of op, so the table's cases stay usable
        // after rows is gone.
        for (const filecoderrow &r : rows)
            table.push_back({r.prefix + row.id, r.what + row.label, r.expected, row.needs, "",
                             [op, observe = r.observe](context &c) { return observe(c, op); }, r.promises});
    }
}

bool decodes(qv::entrypoint op)
{
    return qv::infoof(op).direction == qv::direction::decode;
}

const std::vector<operationrow> &operations()
{
    // Built on the first call and never changed after, so the reference handed out holds until the
    // process ends.
    static const std::vector<operationrow> rows = [] {
        std::vector<operationrow> made;
        for (const qv::entrypointinfo &info : qv::entrypoints) {
            // A decode of a file ends up with encodeStream_qv and then its own name. An encode, a
            // delete and a memory decode need their own name alone.
            std::vector<std::string_view> needs{info.name};
            // The encoded input of a file or stream decode comes from encodeStream_qv.
            if (info.direction == qv::direction::decode && info.family != qv::family::memory)
                needs.insert(needs.begin(), qv::infoof(qv::entrypoint::encodeStream_qv).name);
            made.push_back({info.which, labelof(info), idof(info.name), needs});
        }
        return made;
    }();
    return rows;
}

const bytes &samplefor(context &c, qv::entrypoint op)
{
    // A memory decode gets the plain sample too: it has no format to refuse, so any bytes will do
    // as its input.
    return decodes(op) && qv::infoof(op).family != qv::family::memory ? c.encodedsample() : c.plainsample();
}

// A const at namespace scope is local to its file by default. The extern declaration in the header
// is what lets other files link to this one.
const bytes previous{'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'};

bytes smallinput(context &c, qv::entrypoint op)
{
    // Only the direction is asked, so a memory decode gets the encoded sample here, unlike in
    // samplefor.
    return decodes(op) ? c.encodedsample() : content(1000, 31);
}

int64_t runfile(context &c, qv::entrypoint op, const std::u16string &from, const std::u16string &to,
                qv_progress callback)
{
    using qv::entrypoint;
    switch (op) {
    case entrypoint::encodefile_qv:
        return c.qv.encodefile_qv(from.c_str(), to.c_str(), c.password.c_str(), callback);
    case entrypoint::decodefile_qv:
        return c.qv.decodefile_qv(from.c_str(), to.c_str(), c.password.c_str(), callback);
    // The destination is not looked at, so a caller may pass any string for it.
    case entrypoint::deletefile_qv:
        return c.qv.deletefile_qv(from.c_str(), callback);
    // Named one by one rather than under a default, so that the compiler can still point out an
    // entry point that the switch lacks.
    case entrypoint::encodeStream_qv:
    case entrypoint::decodeStream_qv:
    case entrypoint::encodeMemory_qv:
    case entrypoint::decodeMemory_qv:
        break;
    }
    throw std::logic_error("runfile takes file operations only");
}

callresult invoke(context &c, qv::entrypoint op, const bytes &input, qv_progress callback)
{
    using qv::entrypoint;
    callresult result;
    const char16_t *password = c.password.c_str();
    // Kept as locals because the calls below get pointers into them.
    const auto source = sys::utf16(c.file("source")), destination = sys::utf16(c.file("destination"));
    // For 6400 bytes of input the reserve below makes room for 6400 + 100 + 4096 = 10596 bytes.
    memorystream in(input), out;
    // Room for the output from the start: a stream that grows by copying
    // itself stalls the library in the caller's write, not in its work.
    out.bytes.reserve(input.size() + input.size() / 64 + 4096);
    // The stream calls take the address of a stream pointer, so each stream needs a pointer
    // variable of its own.
    qv_stream *inp = &in, *outp = &out;
    // The extra byte gives the buffer an address even when input is empty.
    bytes buffer(input.size() + 1, 'x');
    // The memory pair takes a 32-bit length, so input must be shorter than 4 GiB there. The other
    // families do not use it.
    const auto length = uint32_t(input.size());
    // Never a null pointer, not even for length 0, as the console hands them over.
    const uint8_t none = 0;
    const uint8_t *inputdata = input.empty() ? &none : input.data();

    const qv::family family = qv::infoof(op).family;
    // Written before the clock starts, so that seconds leaves it out. The destination is neither
    // made nor cleared here: one that exists is there for the call to meet.
    if (family == qv::family::file)
        writefile(c.file("source"), input);
    const auto start = std::chrono::steady_clock::now();
    switch (op) {
    case entrypoint::encodefile_qv:
        result.rc = c.qv.encodefile_qv(source.c_str(), destination.c_str(), password, callback);
        break;
    case entrypoint::decodefile_qv:
        result.rc = c.qv.decodefile_qv(source.c_str(), destination.c_str(), password, callback);
        break;
    case entrypoint::deletefile_qv:
        result.rc = c.qv.deletefile_qv(source.c_str(), callback);
        break;
    case entrypoint::encodeStream_qv:
        result.rc = c.qv.encodeStream_qv(&inp, &outp, password, callback);
        break;
    case entrypoint::decodeStream_qv:
        result.rc = c.qv.decodeStream_qv(&inp, &outp, password, callback);
        break;
    case entrypoint::encodeMemory_qv:
        result.rc = c.qv.encodeMemory_qv(inputdata, buffer.data(), length, password, callback);
        break;
    case entrypoint::decodeMemory_qv:
        result.rc = c.qv.decodeMemory_qv(inputdata, buffer.data(), length, password, callback);
        break;
    }
    // Read before the output is moved or copied, which would otherwise count as the library's
    // time.
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Taken whatever rc says, so a failed call's partial output can be looked at too. After a file
    // operation output stays empty, and the result is in the destination file.
    if (family == qv::family::stream)
        result.output = std::move(out.bytes);
    else if (family == qv::family::memory)
        result.output.assign(buffer.begin(), buffer.end() - 1);
    return result;
}

} // namespace qvcheck
