// SPDX-License-Identifier: GPL-3.0-or-later
// qvcheck --compare OLD NEW: two builds of the library side by side. Each
// decodes what the other encoded, every case runs on both, and both are
// timed in turns. Every call runs in a child process, as the cases do.
#pragma once

#include "cases.h"
#include "options.h"

namespace qvcheck {

// The whole comparison, printed as it goes, in scratch; the exit code.
int compare(const settings &s, const std::vector<testcase> &behaviour, const std::filesystem::path &scratch);

// The child that runs one task of a comparison where it cannot fork.
int answercomparetask(const settings &s);

constexpr const char *comparetaskoption = "--compare-task";

} // namespace qvcheck
