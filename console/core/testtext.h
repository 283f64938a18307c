// SPDX-License-Identifier: GPL-3.0-or-later
// The text Memo1 starts with, without Qt: consecutive UTF-16 code units, 36
// a line, each line converted to UTF-8 by the platform's converter, CR LF
// between the lines.
#pragma once

#include <string>

namespace core {

std::string testtext();
// The lines from the start of the text that hold each of its characters:
// after them it starts over with the first one.
int testtextrunlines();

} // namespace core
