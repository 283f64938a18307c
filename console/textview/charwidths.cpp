// SPDX-License-Identifier: GPL-3.0-or-later
#include "charwidths.h"

#include "utf8step.h"

#include <QtMath>

#include <algorithm>

namespace {
qint32 tofixed(qreal pixels)
{
    return qint32(qCeil(std::max<qreal>(pixels, 0) * 64));
}
} // namespace

charwidths::charwidths(const QFont &font) : metrics(font)
{
    setfont(font);
}

void charwidths::setfont(const QFont &font)
{
    metrics = QFontMetricsF(font);
    asciiwidths.fill(-1);
    bmpwidths.assign(0x10000, -1);
    astralwidths.clear();
    tabwidth = 0;
}

char32_t charwidths::shown(char32_t code)
{
    if (code < 0x20 && code != '\t')
        return 0x2400 + code; // the Control Pictures block, U+2400 for a zero byte
    if (code == 0x7F)
        return 0x2421;
    if (code == 0x2028 || code == 0x2029)
        return 0x2424;
    if (code == 0xFFFC)
        return replacementcode;
    return code;
}

qint32 charwidths::measure(char32_t code) const
{
    const QChar shownchar(char16_t(shown(code)));
    // The single-character query skips shaping and gives 0 for every mark; the
    // shaped width then guards against a row wider than the view.
    const qreal plain = metrics.horizontalAdvance(shownchar);
    if (plain > 0)
        return tofixed(plain);
    return tofixed(metrics.horizontalAdvance(QString(shownchar)));
}

qint32 charwidths::astralwidth(char32_t code)
{
    auto known = astralwidths.constFind(code);
    if (known != astralwidths.constEnd())
        return *known;
    const qint32 measured = tofixed(metrics.horizontalAdvance(QString::fromUcs4(&code, 1)));
    astralwidths.insert(code, measured);
    return measured;
}
