// SPDX-License-Identifier: GPL-3.0-or-later
// What a run prints: one line a case with the details of a failure below
// it, a legend for the expectations that come from the stand-in's design,
// the summary, and JUnit XML.
#pragma once

#include "cases.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace qvcheck {

struct result
{
    const testcase *which;
    std::string got;
    std::string note;
    // Why the case was not decided; empty when it was.
    std::string skipped;
    double seconds;
    // What the case's process wrote on its standard output and error.
    std::string output = {};
    std::string errors = {};
    // "failed 1 of 2 runs" when a timed case's failure did not repeat:
    // neither a pass nor a failure, and no pass of the run.
    std::string unstable = {};
    bool wasskipped() const { return !skipped.empty(); }
    bool wasunstable() const { return !wasskipped() && !unstable.empty(); }
    bool passed() const { return !wasskipped() && !wasunstable() && got == which->expected; }
    bool failed() const { return !wasskipped() && !wasunstable() && !passed(); }
};

// Columns as wide as the longest id and name of the table, within width.
struct columns
{
    size_t id = 0;
    size_t name = 0;
    size_t width = 100;
    columns(const std::vector<testcase> &table, size_t width);
};

// One line a case; on a terminal narrower than that line, the name with
// pass or FAIL and the time, and below it the details, indented.
void printline(std::FILE *out, const columns &widths, const result &r);
// The legend when a design mark was shown, then "N passed, N failed, N
// skipped" and ", N UNSTABLE" when there are any, in lines that fit width.
void printsummary(std::FILE *out, const std::vector<result> &results, size_t width);
// A process's output under a label, indented below the line it belongs
// to; empty when it wrote nothing.
std::string outputshown(const std::string &label, const std::string &text);
// The ids and names of the table, one case a line.
void printlist(std::FILE *out, const std::vector<testcase> &table);
// Text as XML character data or an attribute value.
std::string escaped(const std::string &text);
// False when the file cannot be written.
bool writejunit(const std::filesystem::path &file, const std::string &library,
                const std::vector<result> &results);

} // namespace qvcheck
