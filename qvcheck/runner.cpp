// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner.h"

#include "confirm.h"
#include "console.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

namespace qvcheck {

namespace {

std::string missingamong(const library &lib, const testcase &c)
{
    std::string missing;
    // Gives a text such as "missing a, b", or an empty one when the case can run.
    for (std::string_view name : c.needs)
        if (!lib.has(name))
            missing += (missing.empty() ? "missing " : ", ") + std::string(name);
    return missing;
}

// Overwritten in place by the next progress line or by the case's result.
void showprogress(size_t index, size_t count, const std::string &name, size_t &shown, size_t width)
{
    std::string text = "case " + std::to_string(index + 1) + " of " + std::to_string(count) + ": " + name;
    if (text.size() >= width)
        text.resize(width - 1);
    const size_t length = text.size();
    if (text.size() < shown)
        text.resize(shown, ' ');
    write(stdout, "\r" + text + "\r");
    shown = length;
}

void clearprogress(size_t &shown)
{
    write(stdout, "\r" + std::string(shown, ' ') + "\r");
    shown = 0;
}

// An observation through the child's pipe: its three texts, which hold no
// unit separator, between unit separators.
constexpr char separator = '\x1f';

std::string serialised(const observation &seen)
{
    return seen.got + separator + seen.note + separator + seen.skipped;
}

observation parsed(const std::string &text)
{
    observation seen;
    const size_t first = text.find(separator), second = text.find(separator, first + 1);
    if (first == std::string::npos || second == std::string::npos)
        return {"unreadable answer from the case's process", "", ""};
    seen.got = text.substr(0, first);
    seen.note = text.substr(first + 1, second - first - 1);
    seen.skipped = text.substr(second + 1);
    return seen;
}

observation runhere(context &shared, const testcase &c)
{
    try {
        return c.run(shared);
    } catch (const std::exception &e) {
        return {std::string("error: ") + e.what(), "", ""};
    }
}

// The decode cases' encoded input, made once in a child and inherited by
// every later one; where children do not inherit, each makes its own.
std::optional<bytes> makeencodedsample(const library &lib, const std::u16string &password, unsigned seconds)
{
    if (!sys::childinherits() || !lib.has("encodeStream_qv"))
        return std::nullopt;
    const sys::childend end = sys::runapart(
        [&] {
            context here(lib.functions(), password);
            const bytes &made = here.encodedsample();
            return std::string(made.begin(), made.end());
        },
        {}, seconds);
    if (!end.answer)
        return std::nullopt;
    return bytes(end.answer->begin(), end.answer->end());
}

// The child's side of a case, in a fresh process that loads the library.
std::string runinchild(const library &lib, const testcase &c, const runsettings &how,
                       const std::filesystem::path &folder, const std::optional<bytes> &encoded)
{
    try {
        context here(lib.functions(), how.password);
        here.folder = folder;
        if (encoded)
            here.setencodedsample(*encoded);
        return serialised(runhere(here, c));
    } catch (const std::exception &e) {
        return serialised({std::string("error: ") + e.what(), "", ""});
    }
}

// What the process of a case did besides its answer that fails it.
std::string trouble(const sys::childend &end)
{
    std::string said;
    if (end.leftrunning > 0)
        said += "; left " + std::to_string(end.leftrunning) + " process" + (end.leftrunning > 1 ? "es" : "") +
                " running when it ended";
    if (!end.output.empty())
        said += "; wrote to standard output";
    return said;
}

// A build that gave no answer in this many cases in a row hangs in every
// call, as far as the run can tell: the rest of its cases run with a short
// limit, so that it is judged in minutes rather than hours.
constexpr size_t hangsinarow = 3;

// The short limit: four times the longest that a case of the run took to
// answer, and 2 s at least, within the run's own limit.
unsigned shortlimit(double longestanswer, unsigned caseseconds)
{
    const double limit = std::max(2.0, 4 * longestanswer);
    return unsigned(std::min<double>(caseseconds, std::ceil(limit)));
}

} // namespace

std::vector<result> runall(const library &lib, const std::vector<testcase> &table, const runsettings &how)
{
    const std::optional<bytes> encoded = makeencodedsample(lib, how.password, how.caseseconds);
    std::vector<result> results;
    const columns widths(table, how.width);
    size_t shown = 0, hangs = 0;
    unsigned seconds = how.caseseconds;
    double longestanswer = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        const testcase &c = table[i];
        if (how.showprogress)
            showprogress(i, table.size(), c.name, shown, how.width);
        result r{&c, "", "", "", 0};
        const std::filesystem::path folder = how.scratch / ("case" + std::to_string(i + 1));
        const auto start = std::chrono::steady_clock::now();
        r.got = missingamong(lib, c);
        std::error_code ignored;
        if (r.got.empty() && !std::filesystem::create_directories(folder, ignored))
            r.got = "error: cannot make the case's folder";
        if (r.got.empty()) {
            std::vector<std::string> arguments{runcaseoption, c.id, casefolderoption,
                                               reinterpret_cast<const char *>(folder.u8string().c_str())};
            arguments.insert(arguments.end(), how.childarguments.begin(), how.childarguments.end());
            bool timedout = false;
            const auto once = [&] {
                const sys::childend end = sys::runapart(
                    [&] { return runinchild(lib, c, how, folder, encoded); }, arguments, seconds);
                observation seen = end.answer ? parsed(*end.answer) : observation{end.failure, "", ""};
                seen.got += trouble(end);
                r.output = end.output;
                r.errors = end.errors;
                timedout = end.timedout;
                return seen;
            };
            // Each run again in a folder as fresh as the first's.
            const auto again = [&] {
                std::filesystem::remove_all(folder, ignored);
                std::filesystem::create_directories(folder, ignored);
                return once();
            };
            confirmation seen = confirmed(c, once(), again);
            r.got = std::move(seen.seen.got);
            r.note = std::move(seen.seen.note);
            r.skipped = std::move(seen.seen.skipped);
            r.unstable = std::move(seen.unstable);
            const double took =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            hangs = timedout ? hangs + 1 : 0;
            if (!timedout)
                longestanswer = std::max(longestanswer, took);
        }
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Whatever the child left, crashed or ended, goes with the folder.
        std::filesystem::remove_all(folder, ignored);
        if (how.showprogress)
            clearprogress(shown);
        if (how.lines)
            printline(how.lines, widths, r);
        results.push_back(std::move(r));
        if (hangs == hangsinarow && seconds == how.caseseconds && i + 1 < table.size()) {
            seconds = shortlimit(longestanswer, how.caseseconds);
            if (how.lines && seconds < how.caseseconds)
                write(how.lines, std::to_string(hangsinarow) + " cases in a row gave no answer in " +
                                     std::to_string(how.caseseconds) + " s: the other " +
                                     std::to_string(table.size() - i - 1) + " run with a limit of " +
                                     std::to_string(seconds) + " s\n");
        }
    }
    return results;
}

int answercase(const library &lib, const testcase &c, const std::u16string &password,
               const std::filesystem::path &folder)
{
    sys::becomechild();
    context shared(lib.functions(), password);
    shared.folder = folder;
    sys::answer(serialised(runhere(shared, c)));
    return 0;
}

} // namespace qvcheck
