// Advance widths of characters as the view shows them, in 1/64 pixel.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>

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

    qint32 ascii(uchar byte) const { return asciiwidths[byte]; }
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
    qint32 tabstop() const { return tabwidth; }

private:
    qint32 measure(char32_t code) const;
    qint32 astralwidth(char32_t code);

    QFontMetricsF metrics;
    qint32 tabwidth = 0;
    std::array<qint32, 128> asciiwidths{};
    // Asking the font costs about half a microsecond a character, several when
    // a fallback font is needed, so each width is asked once and kept.
    std::vector<qint32> bmpwidths;
    QHash<char32_t, qint32> astralwidths;
};
