// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner.h"

#include "confirm.h"
#include "console.h"

#include <chrono>
#include <exception>

namespace qvcheck {

namespace {

std::string missingamong(const library &lib, const testcase &c)
{
    std::string missing;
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
void makeencodedsample(context &shared, const library &lib, unsigned seconds)
{
    if (!sys::childinherits() || !lib.has("encodeStream_qv"))
        return;
    const sys::childend end = sys::runapart(
        [&] {
            const bytes &made = shared.encodedsample();
            return std::string(made.begin(), made.end());
        },
        {}, seconds);
    if (end.answer)
        shared.setencodedsample(bytes(end.answer->begin(), end.answer->end()));
}

} // namespace

std::vector<result> runall(const library &lib, const std::vector<testcase> &table, const runsettings &how)
{
    context shared(lib.functions(), how.password);
    makeencodedsample(shared, lib, how.caseseconds);
    std::vector<result> results;
    const columns widths(table, how.width);
    size_t shown = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        const testcase &c = table[i];
        if (how.showprogress)
            showprogress(i, table.size(), c.name, shown, how.width);
        result r{&c, "", "", "", 0, ""};
        shared.folder = how.scratch / ("case" + std::to_string(i + 1));
        const auto start = std::chrono::steady_clock::now();
        r.got = missingamong(lib, c);
        std::error_code ignored;
        if (r.got.empty() && !std::filesystem::create_directories(shared.folder, ignored))
            r.got = "error: cannot make the case's folder";
        if (r.got.empty()) {
            std::vector<std::string> arguments{
                runcaseoption, c.id, casefolderoption,
                reinterpret_cast<const char *>(shared.folder.u8string().c_str())};
            arguments.insert(arguments.end(), how.childarguments.begin(), how.childarguments.end());
            const auto once = [&] {
                const sys::childend end =
                    sys::runapart([&] { return serialised(runhere(shared, c)); }, arguments, how.caseseconds);
                return end.answer ? parsed(*end.answer) : observation{end.failure, "", ""};
            };
            // Each run again in a folder as fresh as the first's.
            const auto again = [&] {
                std::filesystem::remove_all(shared.folder, ignored);
                std::filesystem::create_directories(shared.folder, ignored);
                return once();
            };
            confirmation seen = confirmed(c, once(), again);
            r.got = std::move(seen.seen.got);
            r.note = std::move(seen.seen.note);
            r.skipped = std::move(seen.seen.skipped);
            r.unstable = std::move(seen.unstable);
        }
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Whatever the child left, crashed or ended, goes with the folder.
        std::filesystem::remove_all(shared.folder, ignored);
        if (how.showprogress)
            clearprogress(shown);
        if (how.lines)
            printline(how.lines, widths, r);
        results.push_back(std::move(r));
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
