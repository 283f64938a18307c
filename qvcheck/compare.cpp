// SPDX-License-Identifier: GPL-3.0-or-later
#include "compare.h"
#include "comparetasks.h"
#include "console.h"
#include "platform.h"
#include "runner.h"
#include "text.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <numeric>
#include <stdexcept>

namespace qvcheck {

namespace {

// u8string() gives char8_t text, which does not convert to std::string by itself, hence the cast.
// The bytes are copied into the result before the temporary goes.
std::string utf8(const std::filesystem::path &path)
{
    return reinterpret_cast<const char *>(path.u8string().c_str());
}

// One of the two builds compared. lib is null until compare() has probed the build, and run()
// dereferences it, so no task may come before that.
struct build
{
    const char *role;
    std::filesystem::path path;
    std::unique_ptr<library> lib;
};

// One line of the JUnit file: failure and skipped empty for a pass.
struct junitcase
{
    std::string id;
    // Ends the classname in the JUnit file: crossread, behaviour or speed.
    std::string part;
    double seconds = 0;
    std::string failure;
    std::string skipped;
    // Written as the case's system-out whether it passed, failed or was skipped.
    std::string said;
};

// What the three parts of a comparison share. builds[0] is OLD and builds[1] is NEW, and the parts
// index their results, times and failures the same way. Each part appends its cases to junit,
// which writejunit() reads at the end. The settings are held by reference and have to outlive
// this.
struct comparison
{
    const settings &s;
    std::filesystem::path scratch;
    build builds[2];
    unsigned tasks = 0;
    std::vector<junitcase> junit;

    // A task with one build, in a child and a fresh folder of its own: its
    // answer, or with failure set why there is none.
    std::optional<std::string> run(const build &b, const comparetask &t, std::string &failure)
    {
        // The counter only goes up, so no task gets the folder of an earlier one, even if removing
        // that one failed.
        const std::filesystem::path folder = scratch / ("task" + std::to_string(++tasks));
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        // Both directions are asked for, even by a task that only encodes or only decodes: a build
        // with one of the two missing takes no task of that family.
        for (const auto direction : {qv::direction::encode, qv::direction::decode})
            if (const auto name = qv::infoof(entrypointof(t.family, direction)).name; !b.lib->has(name)) {
                failure = "missing " + std::string(name);
                return std::nullopt;
            }
        // The task once more as a command line, the form answercomparetask() works from. It has to
        // name the same task, folder, password and library as the lambda below, or the two ways
        // into a child would do different work.
        const std::vector<std::string> arguments{comparetaskoption, t.text(),
                                                 casefolderoption,  utf8(folder),
                                                 "--password",      platform::utf16toutf8(s.password),
                                                 utf8(b.path)};
        const sys::childend end = sys::runapart(
            [&] {
                context c(b.lib->functions(), s.password);
                c.folder = folder;
                return runtask(c, t);
            },
            arguments, s.caseseconds);
        // Only the task's own folder goes. A cross-read's exchange file lies outside it and so is
        // still there for the other build's decode.
        std::filesystem::remove_all(folder, ignored);
        // "error: " is how answercomparetask() starts an answer when it could not load the
        // library, read the task or finish it. That counts as no answer, and its text becomes the
        // failure.
        if (end.answer && !end.answer->starts_with("error: "))
            return end.answer;
        failure = end.answer ? *end.answer : end.failure;
        return std::nullopt;
    }
};

// ---- Cross-reading

const char *pluralof(qv::family family)
{
    // No default: a family that the list gains stops the build here.
    switch (family) {
    case qv::family::file:
        return "files";
    case qv::family::stream:
        return "streams";
    case qv::family::memory:
        return "memory blocks";
    }
    // Reached only by a value that is none of the enumerators; every case above returns.
    throw std::logic_error("a family outside the list");
}

// Joins with commas and a last "and": one item stands alone, two give "files and streams", three
// give "files, streams and memory blocks". No items give an empty text.
std::string listed(const std::vector<std::string> &items)
{
    std::string out;
    for (size_t i = 0; i < items.size(); ++i)
        out += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return out;
}

// One family at one size, read both ways. An outcome is "read" or else the reason why not, and the
// table and the JUnit file show that reason as it stands.
struct crossrow
{
    qv::family family;
    sizerow size;
    // [0]: NEW decoding what OLD encoded; [1]: the other way.
    std::string outcome[2];
    bool read(int way) const { return outcome[way] == "read"; }
};

// Has one build encode into the exchange file and the other decode it. Way 0 takes builds[0], OLD,
// as the encoder and builds[1 - 0], NEW, as the decoder; way 1 swaps them. Returns exactly "read"
// on success, the word that crossrow::read() looks for.
std::string crossread(comparison &cmp, const crossrow &row, int way)
{
    const build &encoder = cmp.builds[way], &decoder = cmp.builds[1 - way];
    // Named after the encoder, the family and the size, so that no two cross-reads share a file.
    const std::filesystem::path exchange =
        cmp.scratch / "exchange" /
        (std::string(encoder.role) + "." + familyname(row.family) + "." + row.size.id);
    std::string failure;
    const auto encoded =
        cmp.run(encoder, {comparetask::kind::encode, row.family, row.size.bytes, exchange}, failure);
    if (!encoded)
        return std::string(encoder.role) + "'s encode: " + failure;
    if (*encoded != code(QV_SUCCESS))
        return std::string(encoder.role) + "'s encode gave " + *encoded;
    const auto decoded =
        cmp.run(decoder, {comparetask::kind::decode, row.family, row.size.bytes, exchange}, failure);
    // Removed before the outcome is looked at, so that a failed decode leaves no file behind
    // either.
    std::error_code ignored;
    std::filesystem::remove(exchange, ignored);
    if (!decoded)
        return failure;
    // Success takes both a code of 0 and the right bytes. A decode that returns 0 with other bytes
    // is reported as what it gave.
    return *decoded == "0, same bytes" ? "read" : "gave " + *decoded;
}

// The one line at the top: whether each build reads the other's output.
std::string crossverdict(const std::vector<crossrow> &rows)
{
    // By way: the families that the decoder could not read in full. One failed size is enough to
    // list the whole family, while the count at the end of the line tells how many single reads
    // went well.
    std::vector<std::string> unread[2];
    size_t read = 0;
    for (const qv::family family : {qv::family::file, qv::family::stream, qv::family::memory})
        for (int way = 0; way < 2; ++way) {
            bool all = true;
            for (const crossrow &r : rows)
                if (r.family == family) {
                    all = all && r.read(way);
                    read += r.read(way);
                }
            if (!all)
                unread[way].push_back(pluralof(family));
        }
    const std::string counted = std::to_string(read) + " of " + std::to_string(2 * rows.size()) + " read";
    if (unread[0].empty() && unread[1].empty())
        return "Cross-reading: each build reads the files, streams and memory blocks that the other wrote (" +
               counted + ")";
    std::string line;
    // When the same families fail both ways, one sentence says it for both instead of two with the
    // same list.
    if (unread[0] == unread[1])
        line = "THE BUILDS CANNOT READ EACH OTHER'S " + listed(unread[0]);
    else {
        std::vector<std::string> parts;
        if (!unread[0].empty())
            parts.push_back("NEW CANNOT READ OLD'S " + listed(unread[0]));
        if (!unread[1].empty())
            parts.push_back("OLD CANNOT READ NEW'S " + listed(unread[1]));
        line = listed(parts);
    }
    // Raises the family names and the "and" between them. Only ASCII letters are touched, so the
    // locale plays no part, and the count is added afterwards to stay in lower case.
    for (char &c : line)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return line + " (" + counted + ")";
}

// Widens only: a longer text is kept whole and pushes the rest of its line to the right. The width
// counts bytes.
std::string padded(std::string text, size_t width)
{
    if (text.size() < width)
        text.resize(width, ' ');
    return text;
}

// Returns how many reads failed and sets count to how many were tried, two a row. The report is
// handed back rather than written, so that compare() can put it under its heading.
size_t crossreading(comparison &cmp, std::string &report, size_t &count)
{
    // Memory blocks leave out the sizes chosen for lying around a chunk boundary; files and
    // streams take them all.
    std::vector<crossrow> rows;
    for (const qv::family family : {qv::family::file, qv::family::stream, qv::family::memory})
        for (const sizerow &size : roundtripsizes())
            if (family != qv::family::memory || !size.aroundchunk)
                rows.push_back({family, size, {}});
    for (crossrow &r : rows)
        for (int way = 0; way < 2; ++way)
            r.outcome[way] = crossread(cmp, r, way);

    size_t failed = 0;
    std::string table = "Cross-reading                NEW reads what OLD wrote  OLD reads what NEW wrote\n";
    for (const crossrow &r : rows) {
        const std::string what = std::string(familyname(r.family)) + ", " + r.size.label;
        // The widths follow the heading: 2 and 27 reach column 29, where "NEW reads what OLD
        // wrote" begins, and 26 is that title's 24 and a gap of 2.
        table += "  " + padded(what, 27) + padded(r.outcome[0], 26) + r.outcome[1] + "\n";
        for (int way = 0; way < 2; ++way) {
            // Filled by position, so the values have to keep the order of junitcase's fields. The
            // 0 is the time, which cross-reads do not take.
            junitcase j{
                std::string("crossread.") + familyname(r.family) + "." + r.size.id +
                    (way == 0 ? ".old-to-new" : ".new-to-old"),
                "crossread",
                0,
                r.read(way) ? "" : r.outcome[way],
                "",
                std::string(way == 0 ? "NEW decodes what OLD encoded" : "OLD decodes what NEW encoded") +
                    ", " + what};
            failed += !r.read(way);
            cmp.junit.push_back(std::move(j));
        }
    }
    report = crossverdict(rows) + "\n\n" + table;
    count = 2 * rows.size();
    return failed;
}

// ---- Behaviour

std::string outcomeof(const result &r)
{
    return r.passed() ? "pass" : r.wasskipped() ? "skip" : "FAIL";
}

// Runs the whole table on OLD, then on NEW, and pairs the results by their index in the table.
// Returns the number of cases that differ. A case that fails the same way on both is no
// difference, since the question is what changed between the builds.
size_t behaviour(comparison &cmp, const std::vector<testcase> &table, size_t &count)
{
    std::vector<result> results[2];
    for (int b = 0; b < 2; ++b) {
        const build &which = cmp.builds[b];
        write(stdout, std::string("Behaviour: the cases on ") + which.role + "...\n");
        runsettings how;
        how.password = cmp.s.password;
        how.showprogress = sys::outputisterminal();
        // A width of 0 leaves the default in runsettings as it is.
        if (const size_t width = terminalcolumns(); width > 0)
            how.width = width;
        how.caseseconds = cmp.s.caseseconds;
        how.lines = nullptr;
        // The children get their library from these arguments, and cmp.s names NEW's. Without the
        // change, OLD's children would be told to load NEW.
        settings child = cmp.s;
        child.library = which.path;
        child.largemebibytes = 0;
        how.childarguments = tablearguments(child);
        how.scratch = cmp.scratch / (std::string(which.role) + "-cases");
        results[b] = runall(*which.lib, table, how);
    }
    size_t agree = 0, alike = 0, undecided = 0, differ = 0;
    std::string alikeids, rows;
    size_t idwidth = 0;
    for (const testcase &c : table)
        idwidth = std::max(idwidth, c.id.size());
    // Each case lands in exactly one of the four counts, so they add up to the size of the table.
    // Skips are looked at first, because a case that did not run on one build has nothing to
    // compare.
    for (size_t i = 0; i < table.size(); ++i) {
        const result &o = results[0][i], &n = results[1][i];
        junitcase j{"behaviour." + table[i].id, "behaviour", o.seconds + n.seconds, "", "", table[i].name};
        if (o.wasskipped() || n.wasskipped()) {
            ++undecided;
            // If both builds skipped the case, OLD's reason is the one shown.
            j.skipped = std::string("skipped on ") +
                        (o.wasskipped() ? n.wasskipped() ? "both" : "OLD" : "NEW") + ": " +
                        (o.wasskipped() ? o.skipped : n.skipped);
        } else if (o.passed() && n.passed()) {
            ++agree;
        } else if (o.got == n.got) {
            // The same text on both and no pass. The JUnit case carries no failure and so counts
            // as passed, with the shared result in its output.
            ++alike;
            alikeids += (alikeids.empty() ? "" : ", ") + table[i].id;
            j.said += "; fails alike on both: " + o.got;
        } else {
            // Either one build passes and the other does not, or both fail with different results.
            ++differ;
            rows += "  " + padded(table[i].id, idwidth) + "  " + padded(outcomeof(o), 4) + "   " +
                    padded(outcomeof(n), 4) + "   " + table[i].name + "\n";
            rows += "        expected " + table[i].expected + "\n";
            rows += "        OLD got  " + o.got + "\n";
            rows += "        NEW got  " + n.got + "\n";
            j.failure = "OLD got " + o.got + ", NEW got " + n.got + ", expected " + table[i].expected;
        }
        cmp.junit.push_back(std::move(j));
    }
    std::string text;
    if (differ > 0)
        text += "Behaviour that differs\n  " + padded("id", idwidth) + "  OLD    NEW\n" + rows;
    text += "Behaviour: " + std::to_string(table.size()) + " cases on both builds, " +
            std::to_string(differ) + " differ, " + std::to_string(agree) + " pass on both";
    if (alike > 0)
        text += ", " + std::to_string(alike) + " fail alike (" + alikeids + ")";
    if (undecided > 0)
        text += ", " + std::to_string(undecided) + " skipped on one or both";
    write(stdout, wrapped(text, terminalcolumns()) + "\n\n");
    count = table.size();
    return differ;
}

// ---- Speed

double median(std::vector<double> values)
{
    // Sorts its own copy, so the caller's values keep the order of the runs, which the pairing in
    // speed() needs. 1, 2, 4 and 10 give 3, the mean of the middle two. The values must not be
    // empty.
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// From 1 MiB up in steps of four, and the largest; 0 first for the fixed cost.
std::vector<size_t> speedsizes(unsigned largest)
{
    // A largest of 256 gives 0, 1, 4, 16, 64 and 256; a largest of 100 gives 0, 1, 4, 16, 64 and
    // 100. The loop stops short of the largest, so it is not listed twice.
    std::vector<size_t> mebibytes{0};
    for (size_t m = 1; m < largest; m *= 4)
        mebibytes.push_back(m);
    mebibytes.push_back(largest);
    return mebibytes;
}

std::string milliseconds(double seconds)
{
    // Ten places for the number keep the columns straight: 0.0125 seconds become "12.500 ms" with
    // four spaces in front.
    char text[32];
    std::snprintf(text, sizeof text, "%10.3f ms", 1000 * seconds);
    return text;
}

// How many of n pairs of runs must have NEW the slower one before chance
// explains it at most one time in twenty: a one-sided sign test, so that a
// busy moment of a shared machine, which slows a run or two, fails no row.
size_t pairsneeded(size_t n)
{
    // P(X = k) for X ~ Binomial(n, 1/2), summed from k = n down.
    double term = std::ldexp(1.0, -int(n)), tail = 0;
    // Each step takes C(n, k) to C(n, k - 1) by the factor k / (n - k + 1). For n = 9 the tail is
    // 1/512, 10/512, then 46/512, about 0.09, at k = 7, so 8 pairs are needed. For n = 4 the first
    // term is already 0.0625 and the answer is 5: with four runs no row can be called slower.
    for (size_t k = n; k > 0; --k) {
        tail += term;
        if (tail > 0.05)
            return k + 1;
        term *= double(k) / double(n - k + 1);
    }
    // Reached only for n = 0. From one pair on, the tail passes 0.05 before k gets to 0.
    return 1;
}

// A call slower by less than this is no slower to anyone: the ratio of two
// calls of a few microseconds is noise.
constexpr double negligible = 0.001;

// Times both builds at each size and family and writes each family's two rows as soon as they are
// known. Returns the number of rows with a failure, which is a slower NEW or a call that failed on
// one build only.
size_t speed(comparison &cmp, size_t &rowcount)
{
    const unsigned largest = cmp.s.largemebibytes > 0 ? cmp.s.largemebibytes : 256;
    char heading[400];
    std::snprintf(
        heading, sizeof heading,
        "Speed: the median of %u runs of each build, taken in turns; NEW/OLD is NEW's speed over "
        "OLD's, the median of the pairs of runs, with the lowest and the highest. SLOWER: below %.2f, "
        "and NEW the slower one in %zu of the %u pairs at least\n",
        cmp.s.runs, cmp.s.slowerthan, pairsneeded(cmp.s.runs), cmp.s.runs);
    write(stdout,
          wrapped(heading, textcolumns()) + "                              OLD            NEW    NEW/OLD\n");
    size_t slower = 0;
    rowcount = 0;
    for (const size_t mebibytes : speedsizes(largest))
        for (const qv::family family : {qv::family::file, qv::family::stream, qv::family::memory}) {
            // The shift turns mebibytes into bytes: 4 becomes 4194304.
            const comparetask t{comparetask::kind::time, family, mebibytes << 20, {}};
            // [build][call]: the encode's times and the decode's.
            std::vector<double> times[2][2];
            std::string failure[2];
            // OLD and NEW take turns within each run, so a slow spell of the machine tends to hit
            // both, and the times at index i belong together. A failure ends the runs only after
            // both builds have had their turn, which is what lets the rows below tell a failure on
            // one build from one on both.
            for (unsigned run = 0; run < cmp.s.runs && failure[0].empty() && failure[1].empty(); ++run)
                for (int b = 0; b < 2; ++b) {
                    const auto answer = cmp.run(cmp.builds[b], t, failure[b]);
                    double encode = 0, decode = 0;
                    // A good answer is two numbers, the encode's seconds and the decode's. Any
                    // other answer is kept as the failure, without its "failed: ", which is 8
                    // characters long. If there was no answer at all, run() has already set the
                    // failure.
                    if (answer && std::sscanf(answer->c_str(), "%lf %lf", &encode, &decode) == 2) {
                        times[b][0].push_back(encode);
                        times[b][1].push_back(decode);
                    } else if (answer) {
                        failure[b] = answer->starts_with("failed: ") ? answer->substr(8) : *answer;
                    }
                }
            const std::string size = mebibytes == 0 ? "0 B" : std::to_string(mebibytes) + " MiB";
            std::string text;
            for (int call = 0; call < 2; ++call) {
                ++rowcount;
                const std::string op = std::string(call == 0 ? "encode " : "decode ") + familyname(family);
                junitcase j{"speed." + std::string(call == 0 ? "encode." : "decode.") + familyname(family) +
                                "." + (mebibytes == 0 ? "0" : std::to_string(mebibytes) + "mib"),
                            "speed",
                            0,
                            "",
                            "",
                            op + ", " + size};
                std::string line = "  " + padded(op, 14) + padded(size, 10);
                if (!failure[0].empty() || !failure[1].empty()) {
                    // Both failing is the same behaviour, and no speed to compare.
                    const bool both = !failure[0].empty() && !failure[1].empty();
                    const std::string why = both                 ? "failed on both: " + failure[1]
                                            : failure[0].empty() ? "failed on NEW: " + failure[1]
                                                                 : "failed on OLD: " + failure[0];
                    line += why;
                    // Failing on both is a skip and is not counted; failing on one is a failure
                    // and goes into the count that speed() returns.
                    if (both)
                        j.skipped = why;
                    else
                        j.failure = why;
                } else {
                    const double old = median(times[0][call]), now = median(times[1][call]);
                    std::vector<double> ratios;
                    // OLD's time over NEW's, so a value below 1 means that NEW was slower: 2
                    // seconds against 4 give 0.50. The lower bound on the divisor prevents a
                    // division by zero when a call was too short to measure.
                    for (size_t i = 0; i < times[0][call].size(); ++i)
                        ratios.push_back(times[0][call][i] / std::max(times[1][call][i], 1e-9));
                    // The median of the pairs' ratios, which need not equal the ratio of the two
                    // medians printed beside it.
                    const double ratio = median(ratios);
                    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
                    char figures[64];
                    std::snprintf(figures, sizeof figures, "%5.2f  %.2f-%.2f", ratio, *low, *high);
                    line += milliseconds(old) + "  " + milliseconds(now) + "  " + figures;
                    j.said +=
                        "; OLD" + milliseconds(old) + ", NEW" + milliseconds(now) + ", NEW/OLD " + figures;
                    const auto newslower =
                        size_t(std::count_if(ratios.begin(), ratios.end(), [](double r) { return r < 1; }));
                    // All three have to hold: the ratio below the limit, a gap of at least a
                    // millisecond, and enough pairs with NEW behind. Medians of 2.0 ms and 2.5 ms
                    // make about 0.80, but the gap of 0.5 ms keeps such a row from failing
                    // whatever the limit.
                    if (ratio < cmp.s.slowerthan && now - old >= negligible &&
                        newslower >= pairsneeded(ratios.size())) {
                        char why[64];
                        std::snprintf(why, sizeof why, "NEW/OLD %.2f, below %.2f", ratio, cmp.s.slowerthan);
                        j.failure = why;
                        line += "  SLOWER";
                    }
                    // The time spent on this call over all the runs of both builds, not the
                    // median.
                    j.seconds = std::accumulate(times[0][call].begin(), times[0][call].end(), 0.0) +
                                std::accumulate(times[1][call].begin(), times[1][call].end(), 0.0);
                }
                if (mebibytes == 0 && family == qv::family::file && call == 0)
                    line += "  (0 B: the fixed cost of a call)";
                // Also counts a call that failed on one build, so the summary's number of slower
                // timings includes those.
                slower += !j.failure.empty();
                text += line + "\n";
                cmp.junit.push_back(std::move(j));
            }
            write(stdout, wrapped(text, terminalcolumns()));
        }
    return slower;
}

bool writejunit(const std::filesystem::path &file, const comparison &cmp)
{
    // Counted in a pass of their own, because the totals are attributes of the opening tags and
    // have to be written before the first case.
    size_t failures = 0, skipped = 0;
    double total = 0;
    for (const junitcase &j : cmp.junit) {
        failures += !j.failure.empty();
        skipped += !j.skipped.empty();
        total += j.seconds;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << std::fixed << std::setprecision(3);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out << "<testsuites name=\"qvcheck --compare\" tests=\"" << cmp.junit.size() << "\" failures=\""
        << failures << "\" skipped=\"" << skipped << "\" time=\"" << total << "\">\n";
    out << "<testsuite name=\"qvcheck.compare\" tests=\"" << cmp.junit.size() << "\" failures=\"" << failures
        << "\" errors=\"0\" skipped=\"" << skipped << "\" time=\"" << total << "\">\n";
    out << "<properties><property name=\"old\" value=\"" << escaped(utf8(cmp.builds[0].path))
        << "\"/><property name=\"new\" value=\"" << escaped(utf8(cmp.builds[1].path))
        << "\"/></properties>\n";
    // One case a line, as for a single build.
    for (const junitcase &j : cmp.junit) {
        out << "<testcase name=\"" << escaped(j.id) << "\" classname=\"qvcheck.compare." << j.part
            << "\" time=\"" << j.seconds << "\">";
        // A case gets one of the two elements at most, and a skip goes before a failure.
        if (!j.skipped.empty())
            out << "<skipped message=\"" << escaped(j.skipped) << "\"/>";
        else if (!j.failure.empty())
            out << "<failure message=\"" << escaped(j.failure) << "\"/>";
        out << "<system-out>" << escaped(j.said) << "</system-out></testcase>\n";
    }
    out << "</testsuite>\n</testsuites>\n";
    // A stream that failed to open or to write stays failed, so this one test after the flush
    // covers everything above.
    return bool(out.flush());
}

} // namespace

// Probes both builds, then runs the cross-reads, the behaviour cases and the timings, in that
// order. Returns 0 if nothing differs, 1 if a read failed, a case differs or a timing counts as
// slower, and 2 if a build could not be probed or the JUnit file not written. s.compareold must be
// set, as it is dereferenced unchecked.
int compare(const settings &s, const std::vector<testcase> &behaviourtable,
            const std::filesystem::path &scratch)
{
    comparison cmp{s, scratch, {{"OLD", *s.compareold, nullptr}, {"NEW", s.library, nullptr}}, 0, {}};
    std::string heading = "qvcheck --compare\n";
    // Each build loads in children of its own, never both in one process:
    // two files of one name cannot be taken for one library.
    for (build &b : cmp.builds) {
        // The probe's child has to load this build, while s.library is NEW's path for both.
        settings child = s;
        child.library = b.path;
        probe found = probelibrary(b.path, s.caseseconds, tablearguments(child));
        if (!found.failure.empty()) {
            std::fprintf(stderr, "qvcheck: %s: %s\n%s", b.role, found.failure.c_str(),
                         outputshown("what it wrote while loading", found.output).c_str());
            return 2;
        }
        b.lib = std::move(found.lib);
        heading += std::string("  ") + b.role + "  " + utf8(b.path) + "\n";
        // A missing entry point is only noted here. The comparison goes on, and run() refuses the
        // tasks of the families that need it.
        for (std::string_view name : entrypointnames())
            if (!b.lib->has(name))
                heading += std::string("  missing in ") + b.role + ": " + std::string(name) + "\n";
    }
    // Has to exist before the first cross-read, since the encodes put their files straight into
    // it.
    std::error_code ignored;
    std::filesystem::create_directories(scratch / "exchange", ignored);

    std::string crossreport;
    size_t crossreads = 0;
    const size_t unread = crossreading(cmp, crossreport, crossreads);
    write(stdout, wrapped(heading + crossreport, terminalcolumns()) + "\n");
    size_t cases = 0;
    const size_t differ = behaviour(cmp, behaviourtable, cases);
    size_t rows = 0;
    const size_t slower = speed(cmp, rows);

    char summary[200];
    std::snprintf(
        summary, sizeof summary,
        "\n%zu of %zu cross-reads failed, %zu of %zu cases differ, %zu of %zu timings slower than %.2f\n",
        unread, crossreads, differ, cases, slower, rows, s.slowerthan);
    write(stdout, wrapped(summary, terminalcolumns()));
    // Comes after the summary, so the results are on the screen even if the file cannot be
    // written. The 2 then takes the place of the 0 or 1 of the comparison.
    if (s.junit && !writejunit(*s.junit, cmp)) {
        std::fprintf(stderr, "qvcheck: cannot write %s\n", utf8(*s.junit).c_str());
        return 2;
    }
    return unread > 0 || differ > 0 || slower > 0 ? 1 : 0;
}

// The child's side of comparison::run(): loads the library, does the one task and hands back its
// text. It returns 0 on failure too, because the outcome travels in the answer, where run() knows
// a failure by its "error: ".
int answercomparetask(const settings &s)
{
    sys::becomechild();
    std::string error;
    const std::unique_ptr<library> lib = library::loadhere(s.library, error);
    if (!lib) {
        sys::answer("error: cannot load the library: " + error);
        return 0;
    }
    // Empty if the text names no task, which the answer below then reports with the text itself.
    const std::optional<comparetask> t = comparetask::parse(s.comparetask);
    context c(lib->functions(), s.password);
    c.folder = s.casefolder;
    // An exception becomes an answer, so that the parent learns the reason and not merely that the
    // child ended without one.
    try {
        sys::answer(t ? runtask(c, *t) : "error: no task " + s.comparetask);
    } catch (const std::exception &e) {
        sys::answer(std::string("error: ") + e.what());
    }
    return 0;
}

} // namespace qvcheck
