// SPDX-License-Identifier: GPL-3.0-or-later
// The file choice's and Decode File's name rules, without Qt, on the
// separators of the system the console runs on.
#pragma once

#include <string>
#include <string_view>

namespace core {

// The folder part ends with the last separator (empty when there is none);
// the name part is what follows it.
std::u16string folderpart(std::u16string_view path);
std::u16string namepart(std::u16string_view path);
// Appends the preferred separator to a non-empty text that does not end in it.
std::u16string addbackslash(std::u16string_view path);
// The file choice's output name: "Encoded_" before the name part.
std::u16string encodedname(std::u16string_view path);
// Decode File's output name: "Decoded_" before the name part.
std::u16string decodedname(std::u16string_view path);

} // namespace core
