// SPDX-License-Identifier: GPL-3.0-or-later
// Written by hand: the C++ library's converters are deprecated, iconv
// refuses unpaired surrogates, and libgcrypt has none.
// Kept apart from the console's converter on purpose, so the real DLL can replace this library.
#include "text.h"

namespace qv {

namespace {

// Writes the UTF-8 form of text to out, or only counts it when out is null;
// *unpaired tells whether a surrogate had no partner.
size_t toutf8(const char16_t *text, uint8_t *out, bool *unpaired = nullptr)
{
    size_t length = 0;
    auto put = [&](uint32_t byte) {
        if (out)
            out[length] = static_cast<uint8_t>(byte);
        ++length;
    };
    for (const char16_t *p = text; *p; ++p) {
        uint32_t cp = *p;
        if (cp >= 0xD800 && cp <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (*++p - 0xDC00);
        else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
            if (unpaired)
                *unpaired = true;
        }

        if (cp < 0x80) {
            put(cp);
            continue;
        }
        // Lead byte, then six bits a continuation byte, highest first.
        const int tail = cp < 0x800 ? 1 : cp < 0x10000 ? 2 : 3;
        const uint32_t lead[] = {0, 0xC0, 0xE0, 0xF0};
        put(lead[tail] | (cp >> (6 * tail)));
        for (int i = tail - 1; i >= 0; --i)
            put(0x80 | ((cp >> (6 * i)) & 0x3F));
    }
    return length;
}

} // namespace

secret passwordbytes(const char16_t *text)
{
    secret bytes(toutf8(text, nullptr));
    toutf8(text, bytes.data());
    return bytes;
}

std::optional<std::string> pathbytes(const char16_t *text)
{
    bool unpaired = false;
    std::string bytes(toutf8(text, nullptr, &unpaired), '\0');
    if (unpaired)
        return std::nullopt;
    toutf8(text, reinterpret_cast<uint8_t *>(bytes.data()));
    return bytes;
}

} // namespace qv
