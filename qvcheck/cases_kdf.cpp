// SPDX-License-Identifier: GPL-3.0-or-later
// The key derivation's cost as an encoded header states it: what this
// library writes, each value a decoder accepts, each one past the limits it
// refuses before any work, and a cancel while the key is derived. The
// inputs are the library's own encodings with their cost changed and their
// header's checksum, which has no key, computed again.
#include "operations.h"
#include "seal.h"

#include <algorithm>

namespace qvcheck {

namespace {

using qv::entrypoint;

// Where the stand-in's format keeps the cost and the checksum (seal.h).
const char *formatdesign = "where the stand-in's format keeps the Argon2id cost and the checksum";

struct cost
{
    uint32_t memorykib;
    uint32_t passes;
    uint32_t lanes;
};

// The encoding under another cost, its checksum holding again: its
// authenticator was made under the old key, so an accepting decoder
// derives the new one and answers QV_INVALID_PASSWORD.
bytes recosted(bytes encoded, const cost &k)
{
    format::put32(encoded, format::memory.offset, k.memorykib);
    format::put32(encoded, format::passes.offset, k.passes);
    format::put32(encoded, format::lanes.offset, k.lanes);
    format::reseal(encoded);
    return encoded;
}

cost costof(const bytes &encoded)
{
    return {format::get32(encoded, format::memory.offset), format::get32(encoded, format::passes.offset),
            format::get32(encoded, format::lanes.offset)};
}

bool operator==(const cost &a, const cost &b)
{
    return a.memorykib == b.memorykib && a.passes == b.passes && a.lanes == b.lanes;
}

std::string describe(const cost &k)
{
    return std::to_string(k.memorykib) + " KiB, " + std::to_string(k.passes) + " passes, " +
           std::to_string(k.lanes) + " lanes";
}

const std::string otherformat = "the build's encodings do not verify under the stand-in's checksum: "
                                "it writes another format, which these inputs do not follow";

observation written(context &c, entrypoint encode)
{
    const callresult made = invoke(c, encode, {}, nullptr);
    const bytes encoded =
        qv::infoof(encode).family == qv::family::file ? readfile(c.file("destination")) : made.output;
    if (made.rc == QV_SUCCESS && !format::sealed(encoded))
        return {"", "", otherformat};
    if (made.rc != QV_SUCCESS)
        return {code(made.rc), "", ""};
    return {code(made.rc) + ", " + describe(costof(encoded)), "", ""};
}

constexpr cost standard{65536, 2, 4};
constexpr cost most{QV_KDF_MAXIMUM_MEMORY_KIB, QV_KDF_MAXIMUM_PASSES, QV_KDF_MAXIMUM_LANES};

// The library's own encoding of a small input, to change; empty with the
// reason as a skip when it cannot be had.
bytes ownencoding(context &c, observation &unusable)
{
    const callresult made = invoke(c, entrypoint::encodeStream_qv, content(1000, 41), nullptr);
    if (made.rc != QV_SUCCESS)
        unusable.got = "encodeStream_qv gave " + code(made.rc) + " making the input";
    else if (!format::sealed(made.output))
        unusable.skipped = otherformat;
    return made.rc == QV_SUCCESS && format::sealed(made.output) ? made.output : bytes{};
}

const char *acceptedall = "86 at each value, or 0 at the encoding's own cost";

// Every value a decoder accepts: the key is derived and does not fit,
// unless the cost is the one the encoding was made under.
observation accepted(context &c, entrypoint decode, std::vector<cost> costs)
{
    observation unusable;
    const bytes own = ownencoding(c, unusable);
    if (own.empty())
        return unusable;
    for (const cost &k : costs) {
        const int64_t rc = invoke(c, decode, recosted(own, k), nullptr).rc;
        if (rc != (k == costof(own) ? QV_SUCCESS : QV_INVALID_PASSWORD))
            return {describe(k) + ": " + code(rc), "", ""};
    }
    return {acceptedall, "", ""};
}

// Each refused value beside the most the others may ask, so that a decoder
// that goes on works long enough to report many times. It is stopped at
// its second report.
observation refused(context &c, entrypoint decode, std::vector<cost> costs)
{
    observation unusable;
    const bytes own = ownencoding(c, unusable);
    if (own.empty())
        return unusable;
    for (const cost &k : costs) {
        progressrecord record;
        record.cancelwhen = [&record](uint64_t, uint64_t) { return !record.calls.empty(); };
        const callresult result = invoke(c, decode, recosted(own, k), record.callback());
        const bool nowork =
            record.calls.size() <= 1 &&
            std::all_of(record.calls.begin(), record.calls.end(), [](auto &call) { return call.done == 0; });
        const bool nooutput = qv::infoof(decode).family == qv::family::file
                                  ? entries(c.folder) == std::vector<std::string>{"source"}
                                  : result.output.empty();
        if (result.rc != QV_INVALID_DATA || !nowork || !nooutput)
            return {describe(k) + ": " + code(result.rc) + ", " + std::to_string(record.calls.size()) +
                        " reports" + (nooutput ? "" : ", output written"),
                    "", ""};
    }
    return {"13 with no report past the first and no output at every value", "", ""};
}

// Cancelled at its second report, which comes while the key is derived:
// the first comes before. The header asks for the most memory and passes,
// so that the derivation lasts many report intervals and the second
// report has done 0. An encode derives the cost it writes, which a fast
// machine finishes within one interval: its cancels are those of the
// memory pair at each report, and those at the first report.
observation cancelled(context &c, entrypoint decode)
{
    observation unusable;
    const bytes own = ownencoding(c, unusable);
    if (own.empty())
        return unusable;
    progressrecord record;
    record.cancelwhen = [&record](uint64_t, uint64_t) { return record.calls.size() == 1; };
    const callresult result =
        invoke(c, decode, recosted(own, {most.memorykib, most.passes, standard.lanes}), record.callback());
    const auto asked =
        std::find_if(record.calls.begin(), record.calls.end(), [](auto &call) { return call.cancelled; });
    if (asked == record.calls.end() && result.rc == QV_INVALID_PASSWORD)
        return {"", "", "the key was derived before a second report"};
    if (asked != record.calls.end() && asked->done != 0)
        return {"the second report, while the key is derived, has done " + std::to_string(asked->done), "",
                ""};
    return {code(result.rc) + ", " +
                (asked == record.calls.end() ? "no second report"
                 : record.stoppedatcancel()  ? "stopped at the cancel"
                                             : "went on after it"),
            "", ""};
}

std::string kindof(entrypoint op)
{
    return qv::infoof(op).family == qv::family::file ? "file" : "stream";
}

std::vector<cost> everylanes()
{
    std::vector<cost> costs;
    for (uint32_t lanes = 1; lanes <= QV_KDF_MAXIMUM_LANES; ++lanes)
        costs.push_back({standard.memorykib, standard.passes, lanes});
    return costs;
}

std::vector<cost> everypasses()
{
    std::vector<cost> costs;
    for (uint32_t passes = 1; passes <= QV_KDF_MAXIMUM_PASSES; ++passes)
        costs.push_back({standard.memorykib, passes, standard.lanes});
    return costs;
}

} // namespace

void addkdfcases(std::vector<testcase> &table)
{
    for (const entrypoint encode : {entrypoint::encodefile_qv, entrypoint::encodeStream_qv})
        table.push_back({"kdf.written." + kindof(encode),
                         "key derivation, the cost written, " + kindof(encode),
                         "0, 65536 KiB, 2 passes, 4 lanes",
                         {qv::infoof(encode).name},
                         formatdesign,
                         [encode](context &c) { return written(c, encode); },
                         {"kdf.written"}});
    // Argon2id's least memory is 8 KiB a lane. The most memory costs as
    // much as two calls: once, on the stream.
    const std::vector<cost> leastmemory{{8, 1, 1}, {8 * QV_KDF_MAXIMUM_LANES, 2, QV_KDF_MAXIMUM_LANES}};
    std::vector<cost> memoryends = leastmemory;
    memoryends.push_back({QV_KDF_MAXIMUM_MEMORY_KIB, 1, standard.lanes});
    const std::vector<cost> toomuch{
        {QV_KDF_MAXIMUM_MEMORY_KIB + 1, most.passes, most.lanes}, {0xFFFFFFFF, most.passes, most.lanes},
        {most.memorykib, QV_KDF_MAXIMUM_PASSES + 1, most.lanes},  {most.memorykib, 0xFFFFFFFF, most.lanes},
        {most.memorykib, most.passes, QV_KDF_MAXIMUM_LANES + 1},  {most.memorykib, most.passes, 0xFFFFFFFF},
    };
    for (const entrypoint decode : {entrypoint::decodefile_qv, entrypoint::decodeStream_qv}) {
        const std::string kind = kindof(decode);
        const std::vector<std::string_view> needs{"encodeStream_qv", qv::infoof(decode).name};
        const auto add = [&](const std::string &id, const std::string &name, const char *expected,
                             std::function<observation(context &)> run,
                             std::vector<std::string_view> promises) {
            table.push_back({"kdf." + id + "." + kind, "key derivation, " + name + ", " + kind, expected,
                             needs, formatdesign, std::move(run), std::move(promises)});
        };
        const std::vector<std::string_view> accepts{"kdf.accepted", "codes.resealed"};
        add(
            "lanes", "lanes 1 to 16 accepted", acceptedall,
            [decode](context &c) { return accepted(c, decode, everylanes()); }, accepts);
        add(
            "passes", "passes 1 to 4 accepted", acceptedall,
            [decode](context &c) { return accepted(c, decode, everypasses()); }, accepts);
        const std::vector<cost> ends = decode == entrypoint::decodefile_qv ? leastmemory : memoryends;
        add(
            "memory", "memory at its ends accepted", acceptedall,
            [decode, ends](context &c) { return accepted(c, decode, ends); }, accepts);
        add("limits", "past each limit refused",
            "13 with no report past the first and no output at every value",
            [decode, toomuch](context &c) { return refused(c, decode, toomuch); }, {"kdf.limits"});
        add("cancel", "cancelled while the key is derived", "1223, stopped at the cancel",
            [decode](context &c) { return cancelled(c, decode); },
            {"cancel.kdf", "cancel.stops", "progress.kdfzero"});
    }
}

} // namespace qvcheck
