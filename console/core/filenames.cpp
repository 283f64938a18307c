// SPDX-License-Identifier: GPL-3.0-or-later
#include "filenames.h"

#include "platform.h"

namespace core {

namespace {

bool isseparator(char16_t c)
{
    // The range test comes first because the cast keeps only the low byte: U+012F would become
    // 0x2F, a slash.
    return c < 0x80 && platform::ispathseparator(static_cast<char>(c));
}

size_t namestart(std::u16string_view path)
{
    size_t at = path.size();
    while (at > 0 && !isseparator(path[at - 1]))
        --at;
    return at;
}

std::u16string prefixed(std::u16string_view path, std::u16string_view prefix)
{
    // A bare "a.txt" has an empty folder part, which addbackslash leaves empty, so the result is
    // "Encoded_a.txt".
    std::u16string name = addbackslash(folderpart(path));
    name += prefix;
    name += namepart(path);
    return name;
}

} // namespace

std::u16string folderpart(std::u16string_view path)
{
    return std::u16string(path.substr(0, namestart(path)));
}

std::u16string namepart(std::u16string_view path)
{
    return std::u16string(path.substr(namestart(path)));
}

std::u16string addbackslash(std::u16string_view path)
{
    const auto separator = static_cast<char16_t>(platform::preferredseparator());
    std::u16string result(path);
    if (!result.empty() && result.back() != separator)
        result.push_back(separator);
    return result;
}

std::u16string encodedname(std::u16string_view path)
{
    return prefixed(path, u"Encoded_");
}

std::u16string decodedname(std::u16string_view path)
{
    return prefixed(path, u"Decoded_");
}

} // namespace core
