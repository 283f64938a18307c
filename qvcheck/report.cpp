// SPDX-License-Identifier: GPL-3.0-or-later
#include "report.h"

#include "console.h"
#include "text.h"

#include <algorithm>
#include <fstream>
#include <iomanip>

namespace qvcheck {

// Turns case results into terminal text and a JUnit XML file. Both forms take the outcome from the
// predicates of result, of which exactly one holds for a given result, so the line, the summary
// and the XML agree. The terminal functions build their whole text in a string and hand it to
// write once, while writejunit streams to its file and passes free text through escaped. A result
// points at its testcase without owning it, so the table must outlive the results.
std::string escaped(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        // One pass over the input, so an inserted entity is not escaped again: "a<b" gives
        // "a&lt;b". An apostrophe stays as it is, which holds as long as attributes are written
        // between double quotes, as writejunit does.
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

namespace {

// Pads by bytes and never cuts: a text already at or over width comes back unchanged.
std::string padded(std::string text, size_t width)
{
    if (text.size() < width)
        text.resize(width, ' ');
    return text;
}

// Takes the outcome as a pointer to a member function, so that each count uses the same predicate
// as the printed line.
size_t countof(const std::vector<result> &results, bool (result::*which)() const)
{
    return size_t(
        std::count_if(results.begin(), results.end(), [which](const result &r) { return (r.*which)(); }));
}

// The star marks a case whose expectation has a design text; printsummary prints the legend for
// it.
std::string displayname(const testcase &c)
{
    return c.name + (c.design.empty() ? "" : " *");
}

} // namespace

// Ids are measured in bytes, to match padded, and names with columnsof. An empty table leaves both
// at 0.
columns::columns(const std::vector<testcase> &table, size_t width) : width(width)
{
    for (const testcase &c : table) {
        id = std::max(id, c.id.size());
        name = std::max(name, columnsof(displayname(c)));
    }
}

void printline(std::FILE *out, const columns &widths, const result &r)
{
    const char *status = r.passed() ? "pass" : r.wasskipped() ? "skip" : r.wasunstable() ? "UNST" : "FAIL";
    char time[32];
    // Seven characters for the number and two for " s" make the 9 in the sum for wide; 1.5 gives "
    // 1.500 s". From 1000 s on the field grows by a character.
    std::snprintf(time, sizeof time, "%7.3f s", r.seconds);
    // "pass  time  id  name", or on a narrow terminal the outcome and the
    // name on the line and the id below.
    const size_t wide = 4 + 2 + 9 + 2 + widths.id + 2 + columnsof(displayname(*r.which));
    std::string text;
    std::vector<std::string> details;
    // With ids of 20 and a name of 40 columns, wide is 4+2+9+2+20+2+40 = 79, so a width of 80
    // takes the one-line form and 78 the short one.
    if (wide <= widths.width) {
        text = std::string(status) + "  " + time + "  " + padded(r.which->id, widths.id) + "  " +
               displayname(*r.which);
    } else {
        text = std::string(status) + "  " + time + "  " + displayname(*r.which);
        details.push_back("id " + r.which->id);
    }
    if (!r.note.empty()) {
        // The 4 is the two spaces and the two parentheses around the note. A note that does not
        // fit becomes the first detail, or the second after the id.
        if (columnsof(text) + 4 + columnsof(r.note) <= widths.width)
            text += "  (" + r.note + ")";
        else
            details.push_back(r.note);
    }
    if (r.wasskipped())
        details.push_back("skipped: " + r.skipped);
    else if (!r.passed()) {
        // An unstable case gets this line and also the expected and got lines, since passed() is
        // false for it too.
        if (r.wasunstable())
            details.push_back("UNSTABLE: " + r.unstable + ", which rest on a time");
        details.push_back("expected " + r.which->expected);
        details.push_back("got      " + r.got);
    }
    text += "\n";
    for (const std::string &d : details)
        text += wrapped("      " + d, widths.width) + "\n";
    text += outputshown("standard output", r.output) + outputshown("standard error", r.errors);
    write(out, text);
}

std::string outputshown(const std::string &label, const std::string &text)
{
    if (text.empty())
        return "";
    std::string shown = "      " + label + ":\n        ";
    // One final newline is dropped so that no blank indented line ends the block: "a\nb\n" shows
    // two lines. Each further newline starts a line with the same indent of eight.
    for (const char c : text.ends_with('\n') ? text.substr(0, text.size() - 1) : text)
        // No control character of the library's moves the report's cursor.
        shown += c == '\n'                                           ? std::string("\n        ")
                 : static_cast<unsigned char>(c) < 0x20 && c != '\t' ? std::string("?")
                                                                     : std::string(1, c);
    return shown + "\n";
}

void printsummary(std::FILE *out, const std::vector<result> &results, size_t width)
{
    std::vector<std::string> designs;
    // Each design text is listed once, in the order of its first case, whatever that case's
    // outcome.
    for (const result &r : results)
        if (!r.which->design.empty() &&
            std::find(designs.begin(), designs.end(), r.which->design) == designs.end())
            designs.push_back(r.which->design);
    std::string text;
    if (!designs.empty()) {
        text += "* expected from the stand-in library's own design, not from a promise of qorvex.h:\n";
        for (const auto &d : designs)
            text += "  " + d + "\n";
    }
    // Unstable cases are in none of these three counts, so the numbers add up to the total only
    // together with the UNSTABLE count below.
    text += std::to_string(countof(results, &result::passed)) + " passed, " +
            std::to_string(countof(results, &result::failed)) + " failed, " +
            std::to_string(countof(results, &result::wasskipped)) + " skipped";
    if (const size_t unstable = countof(results, &result::wasunstable))
        text += ", " + std::to_string(unstable) + " UNSTABLE";
    text += "\n";
    write(out, wrapped(text, width));
}

void printlist(std::FILE *out, const std::vector<testcase> &table)
{
    size_t width = 0;
    for (const testcase &c : table)
        width = std::max(width, c.id.size());
    std::string text;
    for (const testcase &c : table)
        text += padded(c.id, width) + "  " + displayname(c) + "\n";
    write(out, text);
}

bool writejunit(const std::filesystem::path &file, const std::string &library,
                const std::vector<result> &results)
{
    double total = 0;
    for (const result &r : results)
        total += r.seconds;
    // JUnit knows no third outcome: an unstable case is a failure of its
    // own type, which no CI takes for a pass.
    const size_t failed = countof(results, &result::failed) + countof(results, &result::wasunstable),
                 skipped = countof(results, &result::wasskipped);
    // A failed open is not checked here: the stream then ignores every write, and the check at the
    // end reports it. Binary mode keeps the newlines as written on Windows.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // Seconds as plain decimals, which is what the schema's type allows.
    out << std::fixed << std::setprecision(3);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out << "<testsuites name=\"qvcheck\" tests=\"" << results.size() << "\" failures=\"" << failed
        << "\" skipped=\"" << skipped << "\" time=\"" << total << "\">\n";
    out << "<testsuite name=\"qvcheck\" tests=\"" << results.size() << "\" failures=\"" << failed
        << "\" errors=\"0\" skipped=\"" << skipped << "\" time=\"" << total << "\">\n";
    out << "<properties><property name=\"library\" value=\"" << escaped(library) << "\"/></properties>\n";
    // One case a line, named by its id so that a CI keeps its history when
    // the wording changes. The class tells a promise of the header from an
    // expectation of the stand-in's design; the properties name the
    // promises it checks.
    for (const result &r : results) {
        out << "<testcase name=\"" << escaped(r.which->id) << "\" classname=\""
            << (r.which->design.empty() ? "qvcheck.promise" : "qvcheck.design") << "\" time=\"" << r.seconds
            << "\">";
        if (!r.which->promises.empty()) {
            out << "<properties>";
            for (std::string_view id : r.which->promises)
                out << "<property name=\"promise\" value=\"" << escaped(std::string(id)) << "\"/>";
            out << "</properties>";
        }
        // At most one element is written for the outcome; a passed case gets none, which is how
        // JUnit marks a pass.
        if (r.wasskipped())
            out << "<skipped message=\"" << escaped(r.skipped) << "\"/>";
        else if (r.wasunstable())
            out << "<failure type=\"unstable\" message=\"UNSTABLE: " << escaped(r.unstable) << "; expected "
                << escaped(r.which->expected) << ", got " << escaped(r.got) << "\"/>";
        else if (r.failed())
            out << "<failure message=\"expected " << escaped(r.which->expected) << ", got " << escaped(r.got)
                << "\"/>";
        // The readable wording goes here because the name attribute holds the id: name, design and
        // note joined by "; ", with empty ones left out.
        std::string said = r.which->name;
        for (const std::string &more : {r.which->design, r.note})
            if (!more.empty())
                said += "; " + more;
        out << "<system-out>" << escaped(said) << "</system-out>";
        // Both streams of the case's process share this element, standard output first, as
        // system-out already holds the wording.
        if (!r.output.empty() || !r.errors.empty())
            out << "<system-err>" << escaped(r.output + r.errors) << "</system-err>";
        out << "</testcase>\n";
    }
    out << "</testsuite>\n</testsuites>\n";
    // Flushing first brings out errors of buffered writes; the stream keeps its failed state, so
    // this one test covers the open and all the writes.
    return bool(out.flush());
}

} // namespace qvcheck
