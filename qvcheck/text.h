// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 to UTF-16, for passwords and POSIX paths: the standard library's
// converters are deprecated, and the platform layer goes the other way only.
// Text broken into lines that fit a width.
#pragma once

#include <string>
#include <string_view>

namespace qvcheck {

// What is not valid UTF-8 becomes U+FFFD, a byte at a time.
std::u16string utf8toutf16(std::string_view text);

// The characters of UTF-8 text, as a terminal counts its columns closely
// enough.
size_t columnsof(std::string_view utf8);

// Each line of UTF-8 text that is wider than width broken at blanks into
// lines that are not, where its words allow: a word wider than that stays
// whole on a line of its own. The lines a line breaks into after its first
// start at its hanging indent: where its text resumes after the first run
// of two or more blanks (an option's description), or else at its own
// indent. A width of 0 is none: the text as it is.
std::string wrapped(std::string_view utf8, size_t width);

} // namespace qvcheck
