// SPDX-License-Identifier: GPL-3.0-or-later
// The shared UTF-16 to UTF-8 converter: known bytes, a view's end, every
// scalar value; on Windows the system's converter gives the same bytes.
#include "platform.h"

#include <doctest/doctest.h>

#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Takes two digits at a time, so "C280" becomes the bytes C2 and 80. An odd last digit is dropped.
std::string fromhex(std::string_view hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return bytes;
}

// A scalar value as UTF-8, written from its bits: an encoder of code points,
// independent of the converter, which works on UTF-16 units and pairs.
void appendutf8(std::string &out, char32_t c)
{
    const auto byte = [&](unsigned value) { out.push_back(static_cast<char>(value)); };
    // The value picks the width. Surrogates are not refused here, so the caller has to leave them
    // out.
    if (c < 0x80) {
        byte(c);
    } else if (c < 0x800) {
        // U+00E9 gives C3 A9: the top bits are 3, the low six 0x29.
        byte(0xC0 | (c >> 6));
        byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC gives E2 82 AC.
        byte(0xE0 | (c >> 12));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    } else {
        // U+1D11E gives F0 9D 84 9E, the same bytes the table below expects for the pair D834
        // DD1E.
        byte(0xF0 | (c >> 18));
        byte(0x80 | ((c >> 12) & 0x3F));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    }
}

} // namespace

TEST_CASE("known bytes: each width, its edges, pairs and lone surrogates")
{
    // Each surrogate without a partner becomes EF BF BD, the bytes of U+FFFD, and takes no
    // neighbour with it. In D800 D800 DC00 only the first unit is replaced, and the other two
    // still form a pair.
    const struct
    {
        const char *name;
        std::u16string text;
        std::string utf8;
    } cases[] = {
        {"empty", u"", ""},
        {"ascii", u"Hello, 1!", "Hello, 1!"},
        {"zero unit kept", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
        {"last one-byte", {0x7F}, fromhex("7F")},
        {"first two-byte", {0x80}, fromhex("C280")},
        {"last two-byte", {0x7FF}, fromhex("DFBF")},
        {"first three-byte", {0x800}, fromhex("E0A080")},
        {"below surrogates", {0xD7FF}, fromhex("ED9FBF")},
        {"above surrogates", {0xE000}, fromhex("EE8080")},
        {"last three-byte", {0xFFFF}, fromhex("EFBFBF")},
        {"mixed widths", u"a\u00E9\u20AC", fromhex("61C3A9E282AC")},
        {"first pair", {0xD800, 0xDC00}, fromhex("F0908080")},
        {"last pair", {0xDBFF, 0xDFFF}, fromhex("F48FBFBF")},
        {"pair DBFF DC00", {0xDBFF, 0xDC00}, fromhex("F48FB080")},
        {"pair D834 DD1E", {0xD834, 0xDD1E}, fromhex("F09D849E")},
        {"lone high", {0xD800}, fromhex("EFBFBD")},
        {"lone high, last", {0xDBFF}, fromhex("EFBFBD")},
        {"lone low", {0xDC00}, fromhex("EFBFBD")},
        {"lone low, last", {0xDFFF}, fromhex("EFBFBD")},
        {"lone high before ascii", {0xD800, u'A'}, fromhex("EFBFBD41")},
        {"lone high before three-byte", {0xD800, 0xE000}, fromhex("EFBFBDEE8080")},
        {"low before high", {0xDC00, 0xD800}, fromhex("EFBFBDEFBFBD")},
        {"high at the end", {u'A', 0xD83D}, fromhex("41EFBFBD")},
        {"two highs, then a low", {0xD800, 0xD800, 0xDC00}, fromhex("EFBFBDF0908080")},
        {"low, then a pair", {0xDC00, 0xD800, 0xDC00}, fromhex("EFBFBDF0908080")},
        {"pair, then a low", {0xD800, 0xDC00, 0xDC00}, fromhex("F0908080EFBFBD")},
    };
    for (const auto &c : cases) {
        CAPTURE(c.name);
        CHECK(platform::utf16toutf8(c.text) == c.utf8);
        // Added to what is there, which stays.
        std::string after = "\xE2\x82\xAC before";
        // The qualified name picks the converter under test, not the helper of the same name
        // above.
        platform::appendutf8(after, c.text);
        CHECK(after == "\xE2\x82\xAC before" + c.utf8);
    }
}

TEST_CASE("a view that ends between the two halves of a pair is not read past its end")
{
    // The low half stays in memory just behind the view, so a converter that looked past the end
    // would find a whole pair and give F0908080 instead of the replacement.
    const std::u16string whole{u'A', 0xD800, 0xDC00};
    CHECK(platform::utf16toutf8(std::u16string_view(whole).substr(0, 2)) == fromhex("41EFBFBD"));
}

TEST_CASE("every scalar value, in one text")
{
    std::u16string text;
    std::string expected;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // Surrogates are not scalar values, and a high one followed by a low one in the text would
        // be read as a pair.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        if (c < 0x10000) {
            text.push_back(static_cast<char16_t>(c));
        } else {
            // The offset from 0x10000 has 20 bits, ten for each half. For U+1D11E it is 0xD11E:
            // the upper ten bits, 0x34, give D834 and the lower ten, 0x11E, give DD1E.
            text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        appendutf8(expected, c);
    }
    const std::string utf8 = platform::utf16toutf8(text);
    // The size tells lost or extra bytes apart from changed ones. It should be 4382592: 128 values
    // of one byte, 1920 of two, 61440 of three and 1048576 of four.
    CHECK(utf8.size() == expected.size());
    CHECK(utf8 == expected);
}

#ifdef _WIN32
namespace {

// What the system converter makes of text: the bytes the shared converter
// must give too.
std::string systemutf8(std::u16string_view text)
{
    // WideCharToMultiByte fails when given a length of zero, so empty text is answered here.
    if (text.empty())
        return {};
    // On Windows wchar_t has 16 bits, like char16_t, so the units can be passed on as they are.
    const auto *wide = reinterpret_cast<const wchar_t *>(text.data());
    const int units = static_cast<int>(text.size());
    // The first call has no output buffer and only returns the number of bytes needed. Since the
    // unit count is given, no terminating zero is expected or counted.
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, units, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, units, out.data(), length, nullptr, nullptr);
    return out;
}

} // namespace

TEST_CASE("the shared converter gives the bytes of WideCharToMultiByte into code page 65001")
{
    const std::u16string cases[] = {
        u"plain ASCII",
        u"Grüße – 文件",
        u"\U0001F510 and \U0010FC00",
        {char16_t(0xD800)},
        {char16_t(0xDFFF)},
        {u'a', char16_t(0xDC00), char16_t(0xD800), u'b'},
        {char16_t(0xDBFF), char16_t(0xDC00)},
        {char16_t(0xD83D), u'x', char16_t(0xDE00)},
        {char16_t(0xFFFE), char16_t(0xFFFF), char16_t(0xFDD0), char16_t(0x2028)},
    };
    for (const auto &text : cases)
        CHECK(platform::utf16toutf8(text) == systemutf8(text));

    // Every code unit the console's test text holds, 36 to a line.
    std::u16string line;
    // The range includes the surrogates, nearly all of them unpaired. DBFF and DC00 fall in the
    // same line, as its 19th and 20th units, and so form one real pair.
    for (char32_t c = 33; c <= 0xFFFC; ++c) {
        line.push_back(static_cast<char16_t>(c));
        // The 65500 units fill 1819 lines and leave 16 over; the second condition makes sure that
        // this short last line is compared too.
        if (line.size() == 36 || c == 0xFFFC) {
            REQUIRE(platform::utf16toutf8(line) == systemutf8(line));
            line.clear();
        }
    }
}
#endif
