#include "runner.h"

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
void showprogress(size_t index, size_t count, const std::string &name, size_t &shown)
{
    std::string text = "case " + std::to_string(index + 1) + " of " + std::to_string(count) + ": " + name;
    // One line, short of the terminal's last column, or \r would not go back to its start.
    if (const size_t screen = terminalcolumns(); screen > 0 && text.size() >= screen)
        text.resize(screen - 1);
    const size_t length = text.size();
    if (text.size() < shown)
        text.resize(shown, ' ');
    write(stdout, "\r" + text + "\r");
    std::fflush(stdout);
    shown = length;
}

void clearprogress(size_t &shown)
{
    write(stdout, "\r" + std::string(shown, ' ') + "\r");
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
        result r{&c, "", "", 0};
        shared.folder = how.scratch / ("case" + std::to_string(i + 1));
        const auto start = std::chrono::steady_clock::now();
        r.got = missingamong(lib, c);
        if (r.got.empty()) {
            try {
                std::filesystem::create_directories(shared.folder);
                observation seen = c.run(shared);
                r.got = std::move(seen.got);
                r.note = std::move(seen.note);
            } catch (const std::exception &e) {
                r.got = std::string("error: ") + e.what();
            }
        }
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
