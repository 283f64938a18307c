// SPDX-License-Identifier: GPL-3.0-or-later
#include "rowlayout.h"

#include "charwidths.h"
#include "utf8step.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {
// Splits a byte text into wrapped rows, one at a time and only as far as asked. starts holds the
// offset where each laid-out row begins; the layout loops call layoutone, which records frontier
// as a row's start and has nextstart walk the characters to find the next one. The row queries
// read starts, so a row has to be laid out before its start or end is asked for. A new text or
// width drops the rows.
bool ismark(char32_t code)
{
    const QChar::Category category = QChar::category(code);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}
} // namespace

void rowlayout::settext(const QByteArray &text)
{
    bytes = text;
    reset();
}

void rowlayout::setwidth(qint64 pixels64)
{
    width = pixels64;
    reset();
}

void rowlayout::reset()
{
    starts.clear();
    frontier = 0;
    finished = false;
}

qsizetype rowlayout::estimatedrows() const
{
    if (finished)
        return rows();
    // Bytes per row so far, or 64 before the first row. With 10 rows over the first 400 of 1000
    // bytes, perrow is 40 and the other 600 bytes count as 15 rows, 25 in all.
    const qsizetype perrow = rows() > 0 && frontier > 0 ? std::max<qsizetype>(1, frontier / rows()) : 64;
    return rows() + std::max<qsizetype>(1, (bytes.size() - frontier + perrow - 1) / perrow);
}

void rowlayout::layoutrows(qsizetype count)
{
    while (!finished && (count < 0 || rows() < count))
        layoutone();
}

bool rowlayout::layoutthrough(qsizetype offset, qint64 nanoseconds)
{
    QElapsedTimer clock;
    clock.start();
    // One row can take milliseconds when its characters need fonts not loaded yet.
    while (!finished && frontier <= offset) {
        if (nanoseconds >= 0 && clock.nsecsElapsed() >= nanoseconds)
            return false;
        layoutone();
    }
    return true;
}

void rowlayout::layoutone()
{
    // The last row is recorded even when it is empty, so an empty text has one row and an "a" with
    // a line feed after it has two.
    starts.push_back(frontier);
    bool atend = false;
    const qsizetype next = nextstart(frontier, atend);
    if (atend)
        finished = true;
    else
        frontier = next;
}

qsizetype rowlayout::nextstart(qsizetype start, bool &atend) const
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype size = bytes.size();
    qint64 x = 0;
    qsizetype afterblank = -1;
    qsizetype at = start;
    while (at < size) {
        const uchar byte = data[at];
        qint64 advance;
        char32_t code = byte;
        int length = 1;
        bool blank = false;
        if (byte < 0x80) {
            if (byte == '\n')
                return at + 1;
            if (byte == '\r')
                return at + 1 < size && data[at + 1] == '\n' ? at + 2 : at + 1;
            if (byte == '\t') {
                const qint64 tab = widths->tabstop();
                // Up to the next stop: with stops every 4096 and x at 5120, the advance is 3072
                // and x becomes 8192.
                advance = tab - x % tab;
                blank = true;
            } else {
                advance = widths->ascii(byte);
                blank = byte == ' ';
            }
        } else {
            const utf8step step = utf8next(data + at, data + size);
            length = step.length;
            code = step.code;
            advance = widths->width(code);
        }
        // Blanks may hang past the edge; marks and characters of no width stay
        // with the one before them; every row holds at least one character.
        if (!blank && advance > 0 && at > start && x + advance > width && !ismark(code))
            return afterblank > start ? afterblank : at;
        x += advance;
        at += length;
        if (blank)
            afterblank = at;
    }
    atend = true;
    return size;
}

qsizetype rowlayout::afterrow(qsizetype row) const
{
    if (row + 1 < rows())
        return starts[size_t(row + 1)];
    return finished ? bytes.size() : frontier;
}

bool rowlayout::rowbreaks(qsizetype row) const
{
    // A line break at the very end of the text opens one more, empty row, so the last row has none
    // after it.
    if (finished && row + 1 == rows())
        return false;
    const qsizetype after = afterrow(row);
    if (after <= rowstart(row))
        return false;
    const char last = bytes.at(after - 1);
    return last == '\n' || last == '\r';
}

qsizetype rowlayout::rowend(qsizetype row) const
{
    qsizetype end = afterrow(row);
    if (!rowbreaks(row))
        return end;
    if (bytes.at(--end) == '\n' && end > rowstart(row) && bytes.at(end - 1) == '\r')
        --end;
    return end;
}

qsizetype rowlayout::rowat(qsizetype offset) const
{
    // With starts 0, 40 and 80, offset 40 finds 80 as the first start beyond it and gives row 1.
    const auto after = std::upper_bound(starts.begin(), starts.end(), offset);
    return std::max<qsizetype>(0, qsizetype(after - starts.begin()) - 1);
}
