// SPDX-License-Identifier: GPL-3.0-or-later
// Encoded-file recognition and file sizes, without Qt.
#pragma once

#include "qorvex.h"

#include <cstdint>
#include <string_view>

namespace core {

// What the library writes at offset 0 of every encoded file.
inline constexpr std::string_view fileheader{QV_FILEHEADER, QV_FILEHEADER_LENGTH};
static_assert(fileheader.size() == 90);

// An encoded file opens with no sharing, starts with the library's 90-byte
// header and is more than 345 bytes long by the directory's count. Reads
// only the header; false on every failure.
bool isencodedfile(std::u16string_view path);

// The directory's size of the first entry that matches path (wildcards
// allowed in its last part); -1 when nothing matches.
int64_t filesize(std::u16string_view path);

} // namespace core
