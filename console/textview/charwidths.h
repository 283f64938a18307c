// SPDX-License-Identifier: GPL-3.0-or-later
// Advance widths of characters as the view shows them, in 1/64 pixel.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>

#include <algorithm>
#include <array>
#include <vector>

class charwidths
{
public:
    explicit charwidths(const QFont &font);
    void setfont(const QFont &font);

    // The character drawn for code: control characters and the characters that
    // the text engine takes as layout breaks or objects get a visible stand-in.
    static char32_t shown(char32_t code);

    qint32 ascii(uchar byte)
    {
        qint32 &known = asciiwidths[byte];
        if (known < 0)
            known = measure(byte);
        return known;
    }
    qint32 width(char32_t code)
    {
        if (code < 0x10000) {
            qint32 &known = bmpwidths[code];
            if (known < 0)
                known = measure(code);
            return known;
        }
        return astralwidth(code);
    }
    qint32 tabstop()
    {
        if (tabwidth == 0)
            tabwidth = std::max(1, tabcolumns * ascii(' '));
        return tabwidth;
    }

private:
    qint32 measure(char32_t code) const;
    qint32 astralwidth(char32_t code);

    static constexpr int tabcolumns = 8;

    QFontMetricsF metrics;
    // 0 until a row asks for it.
    qint32 tabwidth = 0;
    // Asking the font costs about half a microsecond a character, several when
    // a fallback font is needed, so each width is asked once and kept, and
    // only once a row holds it: the control characters' stand-ins come from
    // fallback fonts, and an empty view that measured all of ASCII for each
    // font it was given spent a tenth of the window's start-up instructions.
    // -1: not asked yet.
    std::array<qint32, 128> asciiwidths{};
    std::vector<qint32> bmpwidths;
    QHash<char32_t, qint32> astralwidths;
};
