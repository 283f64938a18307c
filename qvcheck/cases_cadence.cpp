// SPDX-License-Identifier: GPL-3.0-or-later
// The cadence of every operation's reports: about every 30 ms while it
// works. The input is sized on this machine, from a call timed just
// before, so that the work lasts many report intervals however fast or
// busy the machine is: a build that reports seldom then owes reports it
// does not give, on an idle machine and a loaded one alike.
#include "operations.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace qvcheck {

namespace {

using clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The sizing aims at twenty of the header's 30 ms intervals: twice the
// longest stretch allowed without a report, for the machine's speed to
// vary.
constexpr milliseconds aimedwork{600};
// Ten intervals: "about every 30 ms" with room for a loaded machine and a
// busy disk, which stretch an interval by the time the library's thread
// waits for a core or the device (211 ms was seen under wine).
constexpr milliseconds longestgap{300};
// Five intervals: a call that works longer owes a report between its ends.
constexpr milliseconds owesmiddle{150};
constexpr size_t mebibyte = 1 << 20, first = 16 * mebibyte;
// A stream's or memory block's input and output are held in memory; a
// file's are not.
constexpr size_t largestheld = 384 * mebibyte, largestfile = 2048 * mebibyte;

std::string ms(clock::duration d)
{
    return std::to_string(std::chrono::duration_cast<milliseconds>(d).count()) + " ms";
}

bool isfile(qv::entrypoint op)
{
    return qv::infoof(op).family == qv::family::file;
}

// The plain bytes, or their encoded form for a stream decode (any bytes
// are a memory pair's input).
bytes heldinput(context &c, qv::entrypoint op, size_t size)
{
    bytes plain = content(size, 31);
    if (!decodes(op) || qv::infoof(op).family == qv::family::memory)
        return plain;
    memorystream in(std::move(plain)), out;
    qv_stream *input = &in, *output = &out;
    if (const int32_t rc = c.qv.encodeStream_qv(&input, &output, c.password.c_str(), nullptr);
        rc != QV_SUCCESS)
        throw std::runtime_error("encodeStream_qv gave " + code(rc) + " making the input");
    return std::move(out.bytes);
}

// c.file("source") of size bytes, a piece repeated, or their encoded form
// for a file decode.
void writesource(context &c, qv::entrypoint op, size_t size)
{
    const bytes piece = content(first, 31);
    const auto plain = c.file(decodes(op) ? "plain" : "source");
    {
        std::ofstream out(plain, std::ios::binary | std::ios::trunc);
        for (size_t done = 0; done < size && out; done += piece.size())
            out.write(reinterpret_cast<const char *>(piece.data()), std::streamsize(piece.size()));
        if (!out.flush())
            throw std::runtime_error("cannot write the source of " + std::to_string(size / mebibyte) +
                                     " MiB");
    }
    if (!decodes(op))
        return;
    const auto source = sys::utf16(c.file("source"));
    if (const int32_t rc =
            c.qv.encodefile_qv(sys::utf16(plain).c_str(), source.c_str(), c.password.c_str(), nullptr);
        rc != QV_SUCCESS)
        throw std::runtime_error("encodefile_qv gave " + code(rc) + " making the input");
    std::filesystem::remove(plain);
}

// One call on size bytes: its code and its time.
callresult timedcall(context &c, qv::entrypoint op, size_t size, qv_progress callback)
{
    std::error_code ignored;
    std::filesystem::remove(c.file("destination"), ignored);
    if (!isfile(op))
        return invoke(c, op, heldinput(c, op, size), callback);
    writesource(c, op, size);
    callresult result;
    const auto start = clock::now();
    result.rc = runfile(c, op, sys::utf16(c.file("source")), sys::utf16(c.file("destination")), callback);
    result.seconds = std::chrono::duration<double>(clock::now() - start).count();
    return result;
}

// A size whose call lasts about aimedwork here, from calls timed now: the
// first pays for what the library sets up once, and each grows the size
// until a call takes aimedwork or the size its largest.
size_t sized(context &c, qv::entrypoint op)
{
    const size_t largest = isfile(op) ? largestfile : largestheld;
    const double aimed = std::chrono::duration<double>(aimedwork).count();
    timedcall(c, op, mebibyte, nullptr);
    size_t size = first;
    for (;;) {
        const double seconds = timedcall(c, op, size, nullptr).seconds;
        if (seconds >= aimed || size == largest)
            return size;
        const double grown =
            seconds > 0 ? double(size) * std::max(2.0, aimed / seconds * 1.2) : double(largest);
        size = std::min(largest, std::max(size + mebibyte, size_t(grown) / mebibyte * mebibyte));
    }
}

observation cadence(context &c, qv::entrypoint op)
{
    const size_t size = sized(c, op);
    progressrecord record;
    std::vector<clock::time_point> at;
    record.during = [&](uint64_t, uint64_t) { at.push_back(clock::now()); };
    const callresult result = timedcall(c, op, size, record.callback());
    const auto worked =
        std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(result.seconds)) -
        record.incalls;
    // From one report to the next: the library's work between them and the
    // record's own few steps. The last report waits for the device, which
    // the disk's load decides (900 ms after done 24 of 112 MiB was seen
    // beside other tests' writes): the stretch before it is left out.
    clock::duration longest{};
    for (size_t i = 1; i + 1 < at.size(); ++i)
        longest = std::max(longest, at[i] - at[i - 1]);
    const std::string note = std::to_string(record.calls.size()) + " reports in " + ms(worked) +
                             " of work on " + std::to_string(size / mebibyte) + " MiB, longest gap " +
                             ms(longest) + " before the last";
    if (result.rc != QV_SUCCESS)
        return {code(result.rc), note, ""};
    if (longest > longestgap)
        return {code(result.rc) + ", no report for " + ms(longest) + " of work", note, ""};
    // Less work than five intervals owes no report between the ends.
    if (worked <= owesmiddle)
        return {"", note,
                "the call worked " + ms(worked) + " on " + std::to_string(size / mebibyte) +
                    " MiB, too little to judge a cadence"};
    if (record.calls.size() < 3)
        return {code(result.rc) + ", no report between the ends in " + ms(worked) + " of work", note, ""};
    return {code(result.rc) + ", a report at least every " + ms(longestgap) + " of work", note, ""};
}

} // namespace

void addcadence(std::vector<testcase> &table)
{
    for (const operationrow &row : operations()) {
        const qv::entrypoint op = row.op;
        testcase made{"cadence." + row.id,
                      "report cadence, " + row.label,
                      "0, a report at least every " + ms(longestgap) + " of work",
                      row.needs,
                      "",
                      [op](context &c) { return cadence(c, op); },
                      {"progress.cadence"}};
        made.timed = true;
        table.push_back(std::move(made));
    }
}

} // namespace qvcheck
