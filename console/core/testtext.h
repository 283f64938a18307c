// SPDX-License-Identifier: GPL-3.0-or-later
// The text Memo1 starts with, without Qt: consecutive UTF-16 code units, 36
// a line, each line converted to UTF-8 by the platform's converter, CR LF
// between the lines.
#pragma once

#include <string>

namespace core {

std::string testtext();

} // namespace core
