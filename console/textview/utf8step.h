// SPDX-License-Identifier: GPL-3.0-or-later
// Stepping through raw bytes as UTF-8, one character at a time.
#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// Qt's decoders give no byte offsets, and the view keeps every position as a
// byte offset so that its bytes stay exact. The rule matches QString::fromUtf8:
// a byte that does not start a well-formed sequence is one U+FFFD on its own.
struct utf8step
{
    char32_t code;
    int length;
};

inline constexpr char32_t replacementcode = 0xFFFD;

inline utf8step utf8next(const uchar *at, const uchar *end)
{
    const uchar lead = *at;
    if (lead < 0x80)
        return {lead, 1};
    int more;
    char32_t code;
    char32_t least;
    if (lead < 0xC2) {
        return {replacementcode, 1};
    } else if (lead < 0xE0) {
        more = 1;
        code = lead & 0x1F;
        least = 0x80;
    } else if (lead < 0xF0) {
        more = 2;
        code = lead & 0x0F;
        least = 0x800;
    } else if (lead < 0xF5) {
        more = 3;
        code = lead & 0x07;
        least = 0x10000;
    } else {
        return {replacementcode, 1};
    }
    if (end - at <= more)
        return {replacementcode, 1};
    for (int i = 1; i <= more; ++i) {
        const uchar next = at[i];
        if ((next & 0xC0) != 0x80)
            return {replacementcode, 1};
        code = (code << 6) | (next & 0x3F);
    }
    if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return {replacementcode, 1};
    return {code, more + 1};
}

// UTF-16 units that the character of a step takes in a QString.
inline int utf16units(utf8step step)
{
    return step.code >= 0x10000 ? 2 : 1;
}

// UTF-16 units that the first count bytes of a row decode to.
inline qsizetype unitsin(QByteArrayView row, qsizetype count)
{
    const auto *data = reinterpret_cast<const uchar *>(row.data());
    qsizetype units = 0;
    for (qsizetype at = 0; at < count;) {
        const utf8step step = utf8next(data + at, data + row.size());
        units += utf16units(step);
        at += step.length;
    }
    return units;
}

// Bytes of a row that decode to its first units UTF-16 units.
inline qsizetype bytesfor(QByteArrayView row, qsizetype units)
{
    const auto *data = reinterpret_cast<const uchar *>(row.data());
    qsizetype at = 0;
    for (qsizetype done = 0; done < units && at < row.size();) {
        const utf8step step = utf8next(data + at, data + row.size());
        done += utf16units(step);
        at += step.length;
    }
    return at;
}
