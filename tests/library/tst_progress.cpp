// SPDX-License-Identifier: GPL-3.0-or-later
// What the progress reports say and how often they come: done counts bytes
// of the input out of the input's size, for files, streams and memory, and
// reports come no closer than the interval that qorvex.h promises.
#include "support.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

using namespace support;
using namespace std::chrono_literals;

namespace {

// The clock the library throttles its reports by.
using clock = std::chrono::steady_clock;

// qorvex.h: a report about every 30 ms while the library works. Half of it
// leaves room for "about" and still tells a report on every record, which
// comes within a millisecond of the one before.
constexpr auto interval = 30ms;
constexpr auto closest = interval / 2;

// Every report of one call, with the times its callback began and ended.
struct timedlog : progresslog
{
    clock::time_point start;
    std::vector<clock::time_point> began, ended;

    timedlog(const timedlog &) = delete;
    timedlog()
    {
        during = [this] { began.push_back(clock::now()); };
        // Asked after the redraw's delay, as the callback's last step.
        cancelwhen = [this](const progresslog &, uint64_t, uint64_t) {
            ended.push_back(clock::now());
            return false;
        };
    }
};

constexpr int encodestream = static_cast<int>(qv::entrypoint::encodeStream_qv);
constexpr int decodestream = static_cast<int>(qv::entrypoint::decodeStream_qv);
constexpr int encodememory = static_cast<int>(qv::entrypoint::encodeMemory_qv);
constexpr int decodememory = static_cast<int>(qv::entrypoint::decodeMemory_qv);

// Runs op on input (a file in dir for the file operations) with log as its
// callback's record.
int run(int op, const bytes &input, const fixture::folder &dir, timedlog &log)
{
    fixture::writefile(dir / L"input", input);
    memorystream in(input), out;
    bytes output(input.size() + 1, 0);
    // A buffer even for no bytes, as the console hands over.
    bytes source = input;
    source.reserve(input.size() + 1);
    callinputs inputs{.source = fixture::utf16(dir / L"input"),
                      .destination = fixture::utf16(dir / L"output"),
                      .input = &in,
                      .output = &out,
                      .in = source.data(),
                      .out = output.data(),
                      .length = static_cast<uint32_t>(input.size()),
                      .password = filepassword,
                      .callback = log.callback()};
    log.start = clock::now();
    return call(static_cast<qv::entrypoint>(op), inputs);
}

std::string listed(const std::vector<uint64_t> &values)
{
    std::string text;
    for (const uint64_t v : values)
        text += (text.empty() ? "" : " ") + std::to_string(v);
    return text;
}

const bytes &fiverecords()
{
    static const bytes made = fixture::pattern(4 * chunk + 17);
    return made;
}
// The encoded size: the prefix, then each chunk with its tag.
constexpr uint64_t fiveencoded = prefix + 4 * (chunk + tag) + 17 + tag;
constexpr uint64_t sealed = chunk + tag;

} // namespace

// A redraw longer than the interval makes every chance to report due:
// the library then reports after each record it has finished with, and
// done is the input bytes that have gone through. An encode's input is
// the plain chunks, a decode's the prefix and the records; a stream's
// decode reads its input twice, each pass half of the count. Waiting
// for the first record of a pass may add a report of where the pass
// began, which the list of optional values takes.
TEST_CASE("done counts the input's bytes")
{
    const bytes encoded = encodedform(fiverecords());
    REQUIRE(uint64_t(encoded.size()) == fiveencoded);
    const std::vector<uint64_t> chunks{chunk, 2 * chunk, 3 * chunk, 4 * chunk};
    std::vector<uint64_t> passes;
    for (uint64_t pass : {uint64_t{0}, fiveencoded})
        for (uint64_t records = 1; records <= 4; ++records)
            passes.push_back((pass + prefix + records * sealed) / 2);
    const struct
    {
        const char *name;
        int op;
        const bytes &input;
        std::vector<uint64_t> middle, optional;
    } cases[] = {
        {"encode file", encoding, fiverecords(), chunks, {}},
        {"encode stream", encodestream, fiverecords(), chunks, {}},
        {"decode file",
         decoding,
         encoded,
         {prefix + sealed, prefix + 2 * sealed, prefix + 3 * sealed, prefix + 4 * sealed},
         {prefix}},
        {"decode stream", decodestream, encoded, passes, {prefix / 2, (fiveencoded + prefix) / 2}},
    };
    for (const auto &c : cases) {
        CAPTURE(c.name);
        const fixture::folder dir;
        timedlog log;
        log.delay = interval + 5ms;
        CHECK(run(c.op, c.input, dir, log) == QV_SUCCESS);
        CHECK(log.wellformed(uint64_t(c.input.size())) == "");
        std::vector<uint64_t> seen;
        for (const auto &r : log.calls)
            if (r.done != 0 && r.done != uint64_t(c.input.size()) &&
                (seen.empty() || seen.back() != r.done) &&
                std::find(c.optional.begin(), c.optional.end(), r.done) == c.optional.end())
                seen.push_back(r.done);
        CHECK(listed(seen) == listed(c.middle));
    }
}

// Reports on their own clock, with a callback that returns at once: the
// reports between the first and the last come no closer than the
// interval. The library starts each interval when it calls back, after
// the callback before has ended, so the reports i to j take at least
// j - i + 1 intervals from the end of the callback before report i - 1
// (the call's start for the first) to the start of report j, on any
// machine: a slow or loaded one only makes that time longer. Times are
// measured for that bound alone, every stretch of reports against it.
TEST_CASE("reports come no closer than the interval")
{
    // Sixteen records: a report on each would come every millisecond.
    const bytes plain = fixture::pattern(16 * chunk);
    const bytes encoded = encodedform(plain);
    const struct
    {
        const char *name;
        int op;
        const bytes &input;
    } cases[] = {
        {"encode file", encoding, plain},         {"decode file", decoding, encoded},
        {"delete file", deleting, plain},         {"encode stream", encodestream, plain},
        {"decode stream", decodestream, encoded}, {"encode memory", encodememory, plain},
        {"decode memory", decodememory, plain},
    };
    for (const auto &c : cases) {
        CAPTURE(c.name);
        const fixture::folder dir;
        timedlog log;
        CHECK(run(c.op, c.input, dir, log) == QV_SUCCESS);
        CHECK(log.wellformed(uint64_t(c.input.size())) == "");
        // The stretch that comes closest to its bound, or passes it most.
        using milliseconds = std::chrono::duration<double, std::milli>;
        std::string densest;
        double worst = 0;
        const auto &calls = log.calls;
        for (size_t j = 1; j + 1 < calls.size(); ++j)
            for (size_t i = 1; i <= j; ++i) {
                const clock::time_point from = i >= 2 ? log.ended[i - 2] : log.start;
                const milliseconds took = log.began[j] - from;
                const milliseconds least = double(j - i + 1) * closest;
                if (least / took <= worst)
                    continue;
                worst = least / took;
                std::ostringstream text;
                text << "reports " << i << " to " << j << " of " << calls.size() << " (done " << calls[i].done
                     << " to " << calls[j].done << ") in " << took.count() << " ms, bound " << least.count()
                     << " ms";
                densest = text.str();
            }
        MESSAGE(densest);
        CHECK_MESSAGE(worst <= 1, densest);
    }
}
