// SPDX-License-Identifier: GPL-3.0-or-later
// The same on every system, so Windows builds it too instead of calling
// WideCharToMultiByte: one converter, one set of tests, the same bytes (a
// Windows test compares it with WideCharToMultiByte into code page 65001).
// Written by hand because the libraries at hand do not replace lone
// surrogates with U+FFFD: iconv rejects them, std::codecvt is deprecated
// and Qt, kept out of this layer anyway, turns them into "?". Not the
// stand-in library's converter: the real DLL replaces the stand-in.
#include "platform.h"

namespace platform {

namespace {

constexpr char32_t replacement = 0xFFFD;

bool ishigh(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool islow(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Writes one code point at to and returns the byte after it.
char *put(char *to, char32_t cp)
{
    auto byte = [&to](char32_t value) { *to++ = static_cast<char>(value); };
    if (cp < 0x80) {
        byte(cp);
    } else if (cp < 0x800) {
        byte(0xC0 | (cp >> 6));
        byte(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        byte(0xE0 | (cp >> 12));
        byte(0x80 | ((cp >> 6) & 0x3F));
        byte(0x80 | (cp & 0x3F));
    } else {
        byte(0xF0 | (cp >> 18));
        byte(0x80 | ((cp >> 12) & 0x3F));
        byte(0x80 | ((cp >> 6) & 0x3F));
        byte(0x80 | (cp & 0x3F));
    }
    return to;
}

} // namespace

void appendutf8(std::string &out, std::u16string_view text)
{
    // A unit gives at most three bytes (a pair four for two units): room
    // for the worst case, written through a pointer, then cut to size.
    const size_t start = out.size();
    out.resize(start + text.size() * 3);
    char *to = out.data() + start;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (ishigh(unit) && i + 1 < text.size() && islow(text[i + 1])) {
            to = put(to, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            ++i;
        } else if (ishigh(unit) || islow(unit)) {
            to = put(to, replacement);
        } else {
            to = put(to, unit);
        }
    }
    out.resize(static_cast<size_t>(to - out.data()));
}

std::string utf16toutf8(std::u16string_view text)
{
    std::string out;
    appendutf8(out, text);
    return out;
}

} // namespace platform
