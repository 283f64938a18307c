// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 to UTF-16, for passwords and POSIX paths: the standard library's
// converters are deprecated, and the platform layer goes the other way only.
#pragma once

#include <string>
#include <string_view>

namespace qvcheck {

// What is not valid UTF-8 becomes U+FFFD, a byte at a time.
std::u16string utf8toutf16(std::string_view text);

} // namespace qvcheck
