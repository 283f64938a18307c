// SPDX-License-Identifier: GPL-3.0-or-later
#include "text.h"

#include <algorithm>
#include <cstdint>

namespace qvcheck {

// Converts UTF-8 to UTF-16 and wraps text to a width, two jobs that share no state. The decoder
// moves on by a whole sequence when it is valid and by one byte when it is not. For wrapping,
// wrapped cuts the text at newlines and gives each piece to wrapline, which appends to one output
// string. It measures with columnsof and asks hangingindent where continuation lines start.
std::u16string utf8toutf16(std::string_view text)
{
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<uint8_t>(text[i]);
        const int more = lead < 0x80                   ? 0
                         : lead >= 0xC2 && lead < 0xE0 ? 1
                         : lead >= 0xE0 && lead < 0xF0 ? 2
                         : lead >= 0xF0 && lead < 0xF5 ? 3
                                                       : -1;
        char32_t code = more == 0 ? lead : more == 1 ? lead & 0x1F : more == 2 ? lead & 0x0F : lead & 0x07;
        bool valid = more >= 0;
        for (int k = 1; valid && k <= more; ++k) {
            if (i + k >= text.size() || (static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static constexpr char32_t least[] = {0, 0x80, 0x800, 0x10000};
        // The test of valid comes first because more may be -1 here, which must not index least.
        // E0 80 80, for example, decodes to 0, below the 0x800 that three bytes require.
        if (valid && (code < least[more] || (code >= 0xD800 && code < 0xE000) || code > 0x10FFFF))
            valid = false;
        if (!valid) {
            out.push_back(u'\xFFFD');
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            // U+1F600 leaves 0xF600 after the subtraction: the high ten bits, 0x3D, give D83D and
            // the low ten, 0x200, give DE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += more + 1;
    }
    return out;
}

} // namespace qvcheck

namespace qvcheck {

size_t columnsof(std::string_view utf8)
{
    size_t columns = 0;
    for (const char c : utf8)
        columns += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
    return columns;
}

namespace {

size_t hangingindent(std::string_view line, size_t width)
{
    const size_t indent = std::min(line.find_first_not_of(' '), line.size());
    const size_t gap = line.find("  ", indent);
    const size_t resumes = gap == std::string_view::npos ? gap : line.find_first_not_of(' ', gap);
    // At width 20, "  -o  file" hangs at 6. At width 10 that is past half, so the line's own
    // indent of 2 is used, and continuation lines keep at least half the width for words.
    if (resumes != std::string_view::npos && columnsof(line.substr(0, resumes)) <= width / 2)
        return columnsof(line.substr(0, resumes));
    return std::min(indent, width / 2);
}

void wrapline(std::string_view line, size_t width, std::string &out)
{
    if (width == 0 || columnsof(line) <= width) {
        out += line;
        return;
    }
    const size_t hang = hangingindent(line, width);
    size_t at = std::min(line.find_first_not_of(' '), line.size());
    out += line.substr(0, at);
    size_t column = at, gap = 0;
    // Without this, a first word too wide for the line would be pushed down, leaving a line of
    // blanks above it.
    bool first = true;
    while (at < line.size()) {
        const size_t end = std::min(line.find(' ', at), line.size());
        const std::string_view word = line.substr(at, end - at);
        // The blanks before a word go with it, but at the start of a line.
        if (!first && column + gap + columnsof(word) > width) {
            out += '\n';
            out.append(hang, ' ');
            column = hang;
        } else {
            out.append(gap, ' ');
            column += gap;
        }
        out += word;
        column += columnsof(word);
        first = false;
        at = std::min(line.find_first_not_of(' ', end), line.size());
        // The gap is written only once the next word fits, so blanks at a break or at the end of a
        // wrapped line are dropped.
        gap = at - end;
    }
}

} // namespace

std::string wrapped(std::string_view utf8, size_t width)
{
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        const size_t end = std::min(utf8.find('\n'), utf8.size());
        wrapline(utf8.substr(0, end), width, out);
        if (end < utf8.size())
            out += '\n';
        // The last line may have no newline, and then end + 1 would be past what remove_prefix
        // allows.
        utf8.remove_prefix(std::min(end + 1, utf8.size()));
    }
    return out;
}

} // namespace qvcheck
