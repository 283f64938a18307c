// What a run prints: one line a case, a legend for the expectations that
// come from the stand-in's design, the summary, and JUnit XML.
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
    double seconds;
    bool passed() const { return got == which->expected; }
};

// Columns as wide as the longest name and expectation of the table, and
// the terminal's width (0 for a file or a pipe).
struct columns
{
    size_t name = 0;
    size_t expected = 0;
    size_t screen = 0;
    explicit columns(const std::vector<testcase> &table);
};

// One line a case; on a terminal narrower than that line, the name with
// pass or FAIL and the time, and below it the details, indented.
void printline(std::FILE *out, const columns &widths, const result &r);
// The legend when a design mark was shown, then "N passed, N failed".
void printsummary(std::FILE *out, const std::vector<result> &results);
// False when the file cannot be written.
bool writejunit(const std::filesystem::path &file, const std::string &library,
                const std::vector<result> &results);

} // namespace qvcheck
