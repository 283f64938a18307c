// SPDX-License-Identifier: GPL-3.0-or-later
// The promises of qorvex.h, one row each: what a case checks is named by
// these ids (testcase::promises), so that a promise with no case, or a case
// that checks no promise, shows.
#pragma once

#include "cases.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace qvcheck {

// Where a promise can be seen from outside the library.
enum class seenon
{
    both,
    linuxonly,
    windowsonly
};

struct promise
{
    // "<area>.<topic>", stable: cases and broken builds name it.
    std::string_view id;
    // The header's sentence, short.
    std::string_view sentence;
    seenon where;
    // Why no case checks it (it cannot be seen from outside, or promises
    // nothing to see); empty when one can.
    std::string_view nocase = {};
    // Why no broken build shows it caught; empty when one can.
    std::string_view nobroken = {};
};

// What is wrong with the table or the cases' promise ids, one line a fault:
// an id twice in the table, a case that names none, an id the table lacks,
// or one whose row says no case can check it. Empty when they agree.
std::vector<std::string> untraced(const std::vector<testcase> &cases);

// The table, one row a promise: its id, where it is seen, its sentence,
// the cases that check it or why none does, and why no broken build shows
// it caught where none can, within width columns.
void printpromises(std::FILE *out, const std::vector<testcase> &cases, size_t width);

} // namespace qvcheck
