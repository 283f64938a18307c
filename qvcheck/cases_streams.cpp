// SPDX-License-Identifier: GPL-3.0-or-later
// What the stream pair promises about the caller's streams: every fault a
// stream function may answer, and no call of that stream after it; one
// stream as both; positions; an input that reads differently the second
// time; and the memory pair working in place.
#include "operations.h"

#include <thread>

namespace qvcheck {

namespace {

using qv::entrypoint;

enum class fault
{
    none,
    readfails,
    seekfails,
    sizefails,
    sizetoolarge,
    readsmore,
    writefails,
    shortwrite,
    writesmore,
    onestream,
    // The input's last record changes once the whole input has been read.
    secondpassdiffers
};

// A stream in memory that gives one fault and counts the calls made of it
// after that answer.
struct watchedstream : memorystream
{
    explicit watchedstream(qvcheck::bytes initial = {}, fault which = fault::none)
        : memorystream(std::move(initial)), plain(*this), which(which)
    {
        read = readcall;
        write = writecall;
        seek = seekcall;
        size = sizecall;
    }

    // The in-memory stream's own functions.
    const qv_stream plain;
    const fault which;
    bool faulted = false;
    size_t callsafter = 0;
    bool readthrough = false;
    // Whether this is the output, which only its write is for, and the
    // calls of a function the call has no use for.
    bool output = false;
    size_t unused = 0;
    const std::thread::id caller = std::this_thread::get_id();
    bool otherthread = false;

private:
    static watchedstream &self(qv_stream *stream)
    {
        auto &s = *static_cast<watchedstream *>(stream);
        if (s.faulted)
            ++s.callsafter;
        s.otherthread = s.otherthread || std::this_thread::get_id() != s.caller;
        return s;
    }
    int64_t faultanswer(int64_t answer)
    {
        faulted = true;
        return answer;
    }
    static int64_t readcall(qv_stream *stream, void *buffer, int64_t count)
    {
        watchedstream &s = self(stream);
        s.unused += s.output;
        if (s.which == fault::readfails)
            return s.faultanswer(-1);
        const int64_t n = s.plain.read(stream, buffer, count);
        if (s.which == fault::readsmore)
            return s.faultanswer(count + 1);
        // The end, before the size that the stream told.
        if (s.which == fault::sizetoolarge && n == 0)
            return s.faultanswer(0);
        s.readthrough = s.readthrough || s.position == int64_t(s.bytes.size());
        return n;
    }
    static int64_t writecall(qv_stream *stream, const void *buffer, int64_t count)
    {
        watchedstream &s = self(stream);
        s.unused += !s.output;
        if (s.which == fault::writefails)
            return s.faultanswer(-1);
        if (s.which == fault::shortwrite && count > 0)
            return s.faultanswer(s.plain.write(stream, buffer, count - 1));
        const int64_t n = s.plain.write(stream, buffer, count);
        return s.which == fault::writesmore ? s.faultanswer(n + 1) : n;
    }
    static int64_t seekcall(qv_stream *stream, int64_t offset, int origin)
    {
        watchedstream &s = self(stream);
        s.unused += s.output;
        if (s.which == fault::seekfails)
            return s.faultanswer(-1);
        if (s.which == fault::secondpassdiffers && s.readthrough && s.bytes.size() > 20) {
            s.bytes[s.bytes.size() - 20] ^= 0x10;
            s.readthrough = false;
        }
        return s.plain.seek(stream, offset, origin);
    }
    static int64_t sizecall(qv_stream *stream)
    {
        watchedstream &s = self(stream);
        s.unused += s.output;
        if (s.which == fault::sizefails)
            return s.faultanswer(-1);
        return s.plain.size(stream) + (s.which == fault::sizetoolarge ? 100 : 0);
    }
};

struct faultrow
{
    fault which;
    const char *id;
    const char *label;
    // Of the encode; a decode also writes nothing on an input fault.
    const char *expected;
    std::string_view promise;
};

bool ofinput(fault which)
{
    return which != fault::writefails && which != fault::shortwrite && which != fault::writesmore &&
           which != fault::onestream;
}

const faultrow faults[] = {
    {fault::readfails, "readfails", "the input's read fails", "5", "stream.inputfails"},
    {fault::seekfails, "seekfails", "the input's seek fails", "5", "stream.inputfails"},
    {fault::sizefails, "sizefails", "the input's size fails", "5", "stream.inputfails"},
    {fault::sizetoolarge, "inputshort", "the input ends before its size", "5", "stream.inputfails"},
    {fault::readsmore, "readsmore", "the input's read answers more than asked", "5", "stream.inputfails"},
    {fault::writefails, "writefails", "the output's write fails", "112", "stream.outputfails"},
    {fault::shortwrite, "shortwrite", "the output takes one byte less", "112", "stream.outputfails"},
    {fault::writesmore, "writesmore", "the output's write answers more than given", "112",
     "stream.outputfails"},
    {fault::onestream, "onestream", "one stream as input and output", "87", "stream.invalid"},
};

// The row's promise, that no call of the stream follows the fault, and for
// a decode that it writes nothing.
std::vector<std::string_view> promisesof(entrypoint op, const faultrow &f)
{
    if (f.which == fault::onestream)
        return {f.promise};
    if (decodes(op) && ofinput(f.which))
        return {f.promise, "stream.noretry", "stream.authenticatedfirst"};
    return {f.promise, "stream.noretry"};
}

const char *onlyused = "only the input's read, seek and size and the output's write, on the calling thread";

observation streamfault(context &c, entrypoint op, fault which)
{
    const bool decoding = decodes(op);
    const bool input = ofinput(which);
    watchedstream in(decoding ? c.encodedsample() : c.plainsample(), input ? which : fault::none),
        out({}, input ? fault::none : which);
    // Away from the start, so that an encode must seek to read the whole.
    in.position = int64_t(in.bytes.size() / 2);
    qv_stream *inp = &in, *outp = which == fault::onestream ? &in : &out;
    const bytes before = in.bytes;
    const int32_t rc = decoding ? c.qv.decodeStream_qv(&inp, &outp, c.password.c_str(), nullptr)
                                : c.qv.encodeStream_qv(&inp, &outp, c.password.c_str(), nullptr);
    std::string got = code(rc);
    if (which == fault::onestream)
        return {got + (in.bytes == before ? ", stream unchanged" : ", stream changed"), "", ""};
    if (decoding && input)
        got += out.bytes.empty() ? ", no output" : ", " + std::to_string(out.bytes.size()) + " bytes written";
    const watchedstream &faulty = input ? in : out;
    if (!faulty.faulted)
        got += ", the fault never met";
    else
        got += faulty.callsafter == 0 ? ", no call after"
                                      : ", " + std::to_string(faulty.callsafter) + " calls after";
    return {got, "", ""};
}

std::string expectation(entrypoint op, const faultrow &f)
{
    std::string text = f.expected;
    if (f.which == fault::onestream)
        return text + ", stream unchanged";
    if (decodes(op) && ofinput(f.which))
        text += ", no output";
    return text + ", no call after";
}

// The input wherever its position stands, the output written at its own:
// the bytes before the output's position stay, and the result follows them.
observation positions(context &c, entrypoint op)
{
    const bool decoding = decodes(op);
    const bytes &plain = c.plainsample();
    const bytes before{'k', 'e', 'p', 't'};
    watchedstream in(decoding ? c.encodedsample() : plain),
        out(bytes{'k', 'e', 'p', 't', 'o', 'v', 'e', 'r'});
    in.position = int64_t(in.bytes.size() / 3);
    out.position = int64_t(before.size());
    qv_stream *inp = &in, *outp = &out;
    const int32_t rc = decoding ? c.qv.decodeStream_qv(&inp, &outp, c.password.c_str(), nullptr)
                                : c.qv.encodeStream_qv(&inp, &outp, c.password.c_str(), nullptr);
    std::string got = code(rc);
    if (!std::equal(before.begin(), before.end(), out.bytes.begin()) || out.bytes.size() < before.size())
        return {got + ", the bytes before the output's position changed", "", ""};
    bytes written(out.bytes.begin() + std::ptrdiff_t(before.size()), out.bytes.end());
    if (!decoding) {
        memorystream encoded(std::move(written)), decoded;
        qv_stream *e = &encoded, *d = &decoded;
        const int32_t back = c.qv.decodeStream_qv(&e, &d, c.password.c_str(), nullptr);
        got += ", decoded back " + code(back);
        written = std::move(decoded.bytes);
    }
    return {
        got + ", after the bytes kept: " + (written == plain ? "the whole input" : compared(written, plain)),
        "", ""};
}

// Only the input's read, seek and size and the output's write, each on the
// calling thread.
observation callsused(context &c, entrypoint op)
{
    const bool decoding = decodes(op);
    watchedstream in(decoding ? c.encodedsample() : c.plainsample()), out;
    out.output = true;
    qv_stream *inp = &in, *outp = &out;
    const int32_t rc = decoding ? c.qv.decodeStream_qv(&inp, &outp, c.password.c_str(), nullptr)
                                : c.qv.encodeStream_qv(&inp, &outp, c.password.c_str(), nullptr);
    std::string got = code(rc);
    if (in.unused > 0)
        got += ", the input's write called";
    if (out.unused > 0)
        got += ", the output's read, seek or size called";
    if (in.otherthread || out.otherthread)
        got += ", a stream called on another thread";
    return {got == code(rc) ? got + ", " + onlyused : got, "", ""};
}

// An input that reads differently on the decode's second pass.
observation secondpass(context &c)
{
    watchedstream in(c.encodedsample(), fault::secondpassdiffers), out;
    qv_stream *inp = &in, *outp = &out;
    const int32_t rc = c.qv.decodeStream_qv(&inp, &outp, c.password.c_str(), nullptr);
    return {code(rc), "", ""};
}

// A stream function that the call uses, null: the rows that the table of
// nulls leaves out.
struct nullfunction
{
    entrypoint op;
    const char *id;
    const char *label;
    void (*clear)(qv_stream &input, qv_stream &output);
};

const nullfunction nullfunctions[] = {
    {entrypoint::encodeStream_qv, "size", "the input's size",
     [](qv_stream &in, qv_stream &) { in.size = nullptr; }},
    {entrypoint::decodeStream_qv, "read", "the input's read",
     [](qv_stream &in, qv_stream &) { in.read = nullptr; }},
    {entrypoint::decodeStream_qv, "size", "the input's size",
     [](qv_stream &in, qv_stream &) { in.size = nullptr; }},
    {entrypoint::decodeStream_qv, "write", "the output's write",
     [](qv_stream &, qv_stream &out) { out.write = nullptr; }},
};

observation nullcalled(context &c, const nullfunction &row)
{
    const bool decoding = decodes(row.op);
    memorystream in(decoding ? c.encodedsample() : c.plainsample()), out;
    row.clear(in, out);
    qv_stream *inp = &in, *outp = &out;
    const int32_t rc = decoding ? c.qv.decodeStream_qv(&inp, &outp, c.password.c_str(), nullptr)
                                : c.qv.encodeStream_qv(&inp, &outp, c.password.c_str(), nullptr);
    return {code(rc) + (out.bytes.empty() ? ", nothing written" : ", output written"), "", ""};
}

// In place, output being input, the pair gives what it gives apart.
observation inplace(context &c)
{
    const bytes original = content(1000, 41);
    const auto length = uint32_t(original.size());
    bytes apart(original.size() + 1), buffer = original;
    buffer.push_back(0);
    const int32_t reference =
        c.qv.encodeMemory_qv(original.data(), apart.data(), length, c.password.c_str(), nullptr);
    apart.pop_back();
    const int32_t encoding =
        c.qv.encodeMemory_qv(buffer.data(), buffer.data(), length, c.password.c_str(), nullptr);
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
        const operationrow &row = operations().at(size_t(op));
        for (const faultrow &f : faults)
            table.push_back({"stream." + std::string(f.id) + "." + row.id,
                             std::string(f.label) + ", " + row.label, expectation(op, f), row.needs, "",
                             [op, which = f.which](context &c) { return streamfault(c, op, which); },
                             promisesof(op, f)});
        table.push_back({"stream.positions." + row.id,
                         "input and output positions kept, " + row.label,
                         decodes(op) ? "0, after the bytes kept: the whole input"
                                     : "0, decoded back 0, after the bytes kept: the whole input",
                         row.needs,
                         "",
                         [op](context &c) { return positions(c, op); },
                         {"stream.wholeinput", "stream.outputposition"}});
    }
    for (entrypoint op : {entrypoint::encodeStream_qv, entrypoint::decodeStream_qv}) {
        const operationrow &row = operations().at(size_t(op));
        table.push_back({"stream.callsused." + row.id,
                         "the stream functions called, " + row.label,
                         std::string("0, ") + onlyused,
                         row.needs,
                         "",
                         [op](context &c) { return callsused(c, op); },
                         {"stream.callsused"}});
    }
    const operationrow &decoding = operations().at(size_t(entrypoint::decodeStream_qv));
    table.push_back({"stream.secondpass.decodestream",
                     "input reads differently the second time, decode stream",
                     "13",
                     decoding.needs,
                     "",
                     secondpass,
                     {"stream.secondpass"}});
    for (const nullfunction &f : nullfunctions) {
        const operationrow &row = operations().at(size_t(f.op));
        table.push_back({"null." + row.id + "." + f.id,
                         "null " + std::string(f.label) + ", " + row.label,
                         "87, nothing written",
                         row.needs,
                         "",
                         [&f](context &c) { return nullcalled(c, f); },
                         {"stream.invalid"}});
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
