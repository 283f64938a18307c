// Runs the cases one after another, each in a fresh folder of its own.
#pragma once

#include "report.h"

namespace qvcheck {

struct runsettings
{
    std::filesystem::path scratch;
    std::u16string password;
    // "case i of n" on a terminal; nothing of the kind otherwise.
    bool showprogress = false;
};

// The results in the table's order; each line is printed as its case ends.
std::vector<result> runall(const library &lib, const std::vector<testcase> &table, const runsettings &how);

} // namespace qvcheck
