// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the cases one after another, each in a process and a fresh folder of
// its own, so that a library that crashes or hangs loses only that case.
#pragma once

#include "report.h"

namespace qvcheck {

struct runsettings
{
    std::filesystem::path scratch;
    std::u16string password;
    // "case i of n" on a terminal; nothing of the kind otherwise.
    bool showprogress = false;
    // The terminal's width, or the table's own when there is none.
    size_t width = 100;
    unsigned caseseconds = 60;
    // What a child that qvcheck starts itself needs besides the case's id
    // and folder to make the same table: the library and the options.
    std::vector<std::string> childarguments;
    // Where each case's line goes as it ends; null for nowhere.
    std::FILE *lines = stdout;
};

// The results in the table's order; each line is printed as its case ends.
std::vector<result> runall(const library &lib, const std::vector<testcase> &table, const runsettings &how);

// The child's side of one case: runs it in folder and answers. Returns the
// process's exit code.
int answercase(const library &lib, const testcase &c, const std::u16string &password,
               const std::filesystem::path &folder);

// The options of the child that runs one case.
constexpr const char *runcaseoption = "--run-case";
constexpr const char *casefolderoption = "--case-folder";

} // namespace qvcheck
