// SPDX-License-Identifier: GPL-3.0-or-later
// A null where every function takes a pointer: QV_INVALID_PARAMETER, never
// a crash, and nothing made.
#include "operations.h"

#include <algorithm>

namespace qvcheck {

namespace {

using qv::entrypoint;

// One row is one case: an entry point, which of its pointers is null, and a call that makes
// everything else valid. addnulls turns each row into a test case.
struct nullrow
{
    // Serves twice: as the index into operations() and as the key by which the static_assert below
    // looks for a row.
    entrypoint op;
    // What is null, as the id and the name say it.
    const char *id;
    // Goes into the case's readable name only, while id also ends the case's id and, when it is
    // "password", keeps the stream.invalid promise off the case.
    const char *label;
    // The lambdas capture nothing, so they convert to this plain pointer and the whole table can
    // be constexpr.
    int64_t (*call)(context &c);
};

std::u16string path(const context &c, const char *name)
{
    // Returned by value: the temporary lives until the end of the full expression, so c_str() on
    // it stays valid throughout the library call.
    return sys::utf16(c.file(name));
}

// Streams that would work, so that only the null one is wrong.
struct streampair
{
    memorystream in, out;
    // The stream functions take the address of these pointers, so a row can null the pointer
    // itself or a function inside the stream. They point into this very object; a copy would still
    // point at the original's streams.
    qv_stream *input = &in, *output = &out;
    explicit streampair(bytes data) : in(std::move(data)) {}
};

// Not empty, so a null buffer always comes with a length of 100 and cannot pass as a call with
// nothing to do.
const bytes plain = content(100, 4);

// constexpr because the static_assert below searches it while compiling. An id must not repeat
// within one entry point, since the two together form the case's id.
constexpr nullrow rows[] = {
    {entrypoint::encodefile_qv, "source", "source",
     [](context &c) -> int64_t {
         return c.qv.encodefile_qv(nullptr, path(c, "destination").c_str(), c.password.c_str(), nullptr);
     }},
    {entrypoint::encodefile_qv, "destination", "destination",
     [](context &c) -> int64_t {
         return c.qv.encodefile_qv(path(c, "source").c_str(), nullptr, c.password.c_str(), nullptr);
     }},
    {entrypoint::encodefile_qv, "password", "password",
     [](context &c) -> int64_t {
         return c.qv.encodefile_qv(path(c, "source").c_str(), path(c, "destination").c_str(), nullptr,
                                   nullptr);
     }},
    {entrypoint::decodefile_qv, "source", "source",
     [](context &c) -> int64_t {
         return c.qv.decodefile_qv(nullptr, path(c, "destination").c_str(), c.password.c_str(), nullptr);
     }},
    {entrypoint::decodefile_qv, "destination", "destination",
     [](context &c) -> int64_t {
         return c.qv.decodefile_qv(path(c, "source").c_str(), nullptr, c.password.c_str(), nullptr);
     }},
    {entrypoint::decodefile_qv, "password", "password",
     [](context &c) -> int64_t {
         return c.qv.decodefile_qv(path(c, "source").c_str(), path(c, "destination").c_str(), nullptr,
                                   nullptr);
     }},
    {entrypoint::deletefile_qv, "path", "path",
     [](context &c) -> int64_t { return c.qv.deletefile_qv(nullptr, nullptr); }},
    {entrypoint::encodeStream_qv, "input", "input",
     [](context &c) -> int64_t {
         streampair s(plain);
         // The argument itself is null here; the inputstream row instead passes a valid pointer to
         // a null stream pointer.
         return c.qv.encodeStream_qv(nullptr, &s.output, c.password.c_str(), nullptr);
     }},
    {entrypoint::encodeStream_qv, "output", "output",
     [](context &c) -> int64_t {
         streampair s(plain);
         return c.qv.encodeStream_qv(&s.input, nullptr, c.password.c_str(), nullptr);
     }},
    {entrypoint::encodeStream_qv, "inputstream", "the input's stream",
     [](context &c) -> int64_t {
         streampair s(plain);
         s.input = nullptr;
         return c.qv.encodeStream_qv(&s.input, &s.output, c.password.c_str(), nullptr);
     }},
    {entrypoint::encodeStream_qv, "read", "the input's read",
     [](context &c) -> int64_t {
         streampair s(plain);
         // s.input points at s.in, so the library sees the change through the pointer it is given.
         s.in.read = nullptr;
         return c.qv.encodeStream_qv(&s.input, &s.output, c.password.c_str(), nullptr);
     }},
    {entrypoint::encodeStream_qv, "write", "the output's write",
     [](context &c) -> int64_t {
         streampair s(plain);
         s.out.write = nullptr;
         return c.qv.encodeStream_qv(&s.input, &s.output, c.password.c_str(), nullptr);
     }},
    {entrypoint::encodeStream_qv, "password", "password",
     [](context &c) -> int64_t {
         streampair s(plain);
         return c.qv.encodeStream_qv(&s.input, &s.output, nullptr, nullptr);
     }},
    {entrypoint::decodeStream_qv, "outputstream", "the output's stream",
     [](context &c) -> int64_t {
         // A properly encoded input, so that the null is the only reason to refuse the call.
         streampair s(c.encodedsample());
         s.output = nullptr;
         return c.qv.decodeStream_qv(&s.input, &s.output, c.password.c_str(), nullptr);
     }},
    {entrypoint::decodeStream_qv, "seek", "the input's seek",
     [](context &c) -> int64_t {
         streampair s(c.encodedsample());
         s.in.seek = nullptr;
         return c.qv.decodeStream_qv(&s.input, &s.output, c.password.c_str(), nullptr);
     }},
    {entrypoint::decodeStream_qv, "password", "password",
     [](context &c) -> int64_t {
         streampair s(c.encodedsample());
         return c.qv.decodeStream_qv(&s.input, &s.output, nullptr, nullptr);
     }},
    {entrypoint::encodeMemory_qv, "input", "input",
     [](context &c) -> int64_t {
         // One byte more than the length passed, which the header lets the library touch.
         bytes out(plain.size() + 1);
         return c.qv.encodeMemory_qv(nullptr, out.data(), uint32_t(plain.size()), c.password.c_str(),
                                     nullptr);
     }},
    {entrypoint::encodeMemory_qv, "output", "output",
     [](context &c) -> int64_t {
         return c.qv.encodeMemory_qv(plain.data(), nullptr, uint32_t(plain.size()), c.password.c_str(),
                                     nullptr);
     }},
    {entrypoint::encodeMemory_qv, "password", "password",
     [](context &c) -> int64_t {
         bytes out(plain.size() + 1);
         return c.qv.encodeMemory_qv(plain.data(), out.data(), uint32_t(plain.size()), nullptr, nullptr);
     }},
    {entrypoint::decodeMemory_qv, "password", "password",
     [](context &c) -> int64_t {
         bytes out(plain.size() + 1);
         // Plain bytes do as input: the memory decode detects no wrong data and would return 0
         // with garbage, so only the null password can cause a refusal.
         return c.qv.decodeMemory_qv(plain.data(), out.data(), uint32_t(plain.size()), nullptr, nullptr);
     }},
};

// Every entry point takes a pointer, and so has a row above.
static_assert(qv::everyentrypoint([]<entrypoint which>() {
    // The search projects each row to its op; reaching the end means no row has it and the build
    // stops. One row is enough to pass, so a pointer left out of an entry point that already has a
    // row goes unnoticed.
    static_assert(std::ranges::find(rows, which, &nullrow::op) != std::end(rows),
                  "add a row for this entry point to rows in qvcheck/cases_nulls.cpp");
    return true;
}));

} // namespace

void addnulls(std::vector<testcase> &table)
{
    for (const nullrow &row : rows) {
        // Indexed by the enumerator's value, so operations() must keep the order of entrypoint;
        // at() throws if the index is past its end.
        const operationrow &op = operations().at(size_t(row.op));
        const auto call = row.call;
        const bool files = qv::infoof(row.op).family == qv::family::file;
        std::vector<std::string_view> promises{"codes.nullpointer", "codes.only"};
        // A stream or one of its functions, not the password.
        if (qv::infoof(row.op).family == qv::family::stream && std::string_view(row.id) != "password")
            promises.push_back("stream.invalid");
        // For a file operation the expected text is "87, nothing new", for the others just "87";
        // the lambda must build exactly that text. It captures by value, op as a full copy,
        // because it runs after this loop has ended.
        table.push_back({"null." + op.id + "." + row.id, "null " + std::string(row.label) + ", " + op.label,
                         files ? "87, nothing new" : "87", op.needs, "",
                         [call, files, op](context &c) {
                             // Encoded content for a decoder, plain for the rest, so that a source
                             // which is named also exists and is valid.
                             if (files)
                                 writefile(c.file("source"), decodes(op.op) ? c.encodedsample() : plain);
                             // Taken after the source is written, or the source itself would count
                             // as something new.
                             const auto before = entries(c.folder);
                             const int64_t rc = call(c);
                             std::string got = code(rc);
                             // Any difference in the folder's entries shows, a source that
                             // vanished as well as a file left behind, and the text then lists
                             // what is there now.
                             if (files)
                                 got += entries(c.folder) == before ? ", nothing new"
                                                                    : ", left " + joined(entries(c.folder));
                             return observation{got, "", ""};
                         },
                         promises});
    }
}

} // namespace qvcheck
