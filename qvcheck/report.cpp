#include "report.h"

#include "console.h"

#include <algorithm>
#include <fstream>
#include <iomanip>

namespace qvcheck {

namespace {

std::string padded(std::string text, size_t width)
{
    if (text.size() < width)
        text.resize(width, ' ');
    return text;
}

std::string escaped(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            // XML 1.0 has no place for other control characters.
            out += static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' ? '?' : c;
        }
    }
    return out;
}

size_t failures(const std::vector<result> &results)
{
    return size_t(std::count_if(results.begin(), results.end(), [](const result &r) { return !r.passed(); }));
}

} // namespace

columns::columns(const std::vector<testcase> &table) : screen(terminalcolumns())
{
    for (const testcase &c : table) {
        name = std::max(name, c.name.size() + 2);
        expected = std::max(expected, c.expected.size());
    }
}

void printline(std::FILE *out, const columns &widths, const result &r)
{
    const std::string name = r.which->name + (r.which->design.empty() ? "" : " *");
    const std::string verdict = r.passed() ? "pass " : "FAIL ";
    char time[32];
    std::snprintf(time, sizeof time, "%7.3f s", r.seconds);
    std::string line = padded(name, widths.name) + "  expected " +
                       padded(r.which->expected, widths.expected) + "  got " +
                       padded(r.got, widths.expected) + "  " + verdict + time;
    if (!r.note.empty())
        line += "  (" + r.note + ")";
    // Shorter than the screen, so that the cursor stays on the line.
    if (widths.screen > 0 && line.size() >= widths.screen) {
        line = padded(name, std::min(widths.name, widths.screen > 20 ? widths.screen - 20 : 0)) + "  " +
               verdict + time + "\n    expected " + r.which->expected + "\n    got " + r.got;
        if (!r.note.empty())
            line += "\n    (" + r.note + ")";
    }
    write(out, line + "\n");
    std::fflush(out);
}

void printsummary(std::FILE *out, const std::vector<result> &results)
{
    std::vector<std::string> designs;
    for (const result &r : results)
        if (!r.which->design.empty() &&
            std::find(designs.begin(), designs.end(), r.which->design) == designs.end())
            designs.push_back(r.which->design);
    if (!designs.empty()) {
        print(out, "* expected from the stand-in library's own design, not from a promise of qorvex.h:\n");
        for (const auto &d : designs)
            print(out, "  %s\n", d.c_str());
    }
    const size_t failed = failures(results);
    print(out, "%zu passed, %zu failed\n", results.size() - failed, failed);
    std::fflush(out);
}

bool writejunit(const std::filesystem::path &file, const std::string &library,
                const std::vector<result> &results)
{
    double total = 0;
    for (const result &r : results)
        total += r.seconds;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // Seconds as plain decimals, which is what the schema's type allows.
    out << std::fixed << std::setprecision(3);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out << "<testsuites name=\"qvcheck\" tests=\"" << results.size() << "\" failures=\"" << failures(results)
        << "\" time=\"" << total << "\">\n";
    out << "<testsuite name=\"qvcheck\" tests=\"" << results.size() << "\" failures=\"" << failures(results)
        << "\" errors=\"0\" skipped=\"0\" time=\"" << total << "\">\n";
    out << "<properties><property name=\"library\" value=\"" << escaped(library) << "\"/></properties>\n";
    // One case a line. The class tells a promise of the header from an
    // expectation of the stand-in's design.
    for (const result &r : results) {
        out << "<testcase name=\"" << escaped(r.which->name) << "\" classname=\""
            << (r.which->design.empty() ? "qvcheck.promise" : "qvcheck.design") << "\" time=\"" << r.seconds
            << "\">";
        if (!r.passed())
            out << "<failure message=\"expected " << escaped(r.which->expected) << ", got " << escaped(r.got)
                << "\"/>";
        if (!r.which->design.empty() || !r.note.empty())
            out << "<system-out>"
                << escaped(r.which->design + (r.which->design.empty() || r.note.empty() ? "" : "; ") + r.note)
                << "</system-out>";
        out << "</testcase>\n";
    }
    out << "</testsuite>\n</testsuites>\n";
    return bool(out.flush());
}

} // namespace qvcheck
