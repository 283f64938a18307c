// SPDX-License-Identifier: GPL-3.0-or-later
// The library's texts arrive as zero-terminated UTF-16; it works in UTF-8.
#pragma once

#include "secret.h"

#include <optional>
#include <string>

namespace qv {

// Deterministic for every input, so that one password always gives one key:
// a surrogate pair becomes one four-byte character and an unpaired surrogate
// becomes U+FFFD.
secret passwordbytes(const char16_t *text);
// Empty for a text with an unpaired surrogate: it has no UTF-8 form, and
// U+FFFD in its place would name another file.
std::optional<std::string> pathbytes(const char16_t *text);

} // namespace qv
