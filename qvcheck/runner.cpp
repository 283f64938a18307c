/*
 * Runs the table in order and turns each case into a result, whether it ran, threw or lacked a
 * function it needs. All cases share one context, whose folder is set anew before each run and
 * removed after it. On a terminal a progress text stands on the line while the case runs and is
 * wiped before the result is printed.
 */
#include "runner.h"

#include <chrono>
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
void showprogress(size_t index, size_t count, const std::string &name, size_t &shown)
{
    std::string text = "case " + std::to_string(index + 1) + " of " + std::to_string(count) + ": " + name;
    const size_t length = text.size();
    // Spaces cover the rest of a longer text shown before.
    if (text.size() < shown)
        text.resize(shown, ' ');
    std::fprintf(stdout, "\r%s\r", text.c_str());
    std::fflush(stdout);
    shown = length;
}

void clearprogress(size_t &shown)
{
    // Needs no flush of its own, as printline() follows and flushes the same stream.
    std::fprintf(stdout, "\r%s\r", std::string(shown, ' ').c_str());
    shown = 0;
}

} // namespace

std::vector<result> runall(const library &lib, const std::vector<testcase> &table, const runsettings &how)
{
    context shared(lib.functions(), how.password);
    std::vector<result> results;
    const columns widths(table);
    size_t shown = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        const testcase &c = table[i];
        if (how.showprogress)
            showprogress(i, table.size(), c.name, shown);
        // Points into table, which must outlive the results.
        result r{&c, "", "", 0};
        shared.folder = how.scratch / ("case" + std::to_string(i + 1));
        const auto start = std::chrono::steady_clock::now();
        // A case with a missing function is not run, so it cannot call a null pointer; the text
        // becomes its result.
        r.got = missingamong(lib, c);
        if (r.got.empty()) {
            try {
                std::filesystem::create_directories(shared.folder);
                observation seen = c.run(shared);
                r.got = std::move(seen.got);
                r.note = std::move(seen.note);
            } catch (const std::exception &e) {
                // A failed setup, such as writefile() throwing, fails this case and lets the next
                // one run.
                r.got = std::string("error: ") + e.what();
            }
        }
        // Taken before the clean-up, so removing large files does not count as the case's time.
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::error_code ignored;
        std::filesystem::remove_all(shared.folder, ignored);
        if (how.showprogress)
            clearprogress(shown);
        printline(stdout, widths, r);
        results.push_back(std::move(r));
    }
    return results;
}

} // namespace qvcheck
