// SPDX-License-Identifier: GPL-3.0-or-later
// The rows of a byte text wrapped at a width, laid out from the start on demand.
#pragma once

#include <QByteArray>

#include <vector>

class charwidths;

// QTextLayout lays out a whole paragraph at once, which for one line of some
// megabytes takes seconds; this lays rows out only as far as someone asks,
// greedily: a row ends after its last blank when one is in it, else where the
// next character would not fit. CR LF, LF and a lone CR end a row and belong
// to no row. Positions are byte offsets into the text.
class rowlayout
{
public:
    explicit rowlayout(charwidths &widths) : widths(&widths) {}

    void settext(const QByteArray &bytes);
    // Width in 1/64 pixel; forgets every row, as does reset.
    void setwidth(qint64 width);
    void reset();

    bool complete() const { return finished; }
    // Rows laid out so far: all of them once complete.
    qsizetype rows() const { return qsizetype(starts.size()); }
    // The count once complete, before that a guess from the rows so far.
    qsizetype estimatedrows() const;

    void layoutrows(qsizetype count);
    // Until the row that holds offset is laid out, or for about the given
    // time when that is not negative; true when that row is laid out.
    bool layoutthrough(qsizetype offset, qint64 nanoseconds = -1);
    void layoutall() { layoutrows(-1); }
    // For about the given time; true when complete.
    bool layoutfor(qint64 nanoseconds) { return layoutthrough(bytes.size(), nanoseconds) && finished; }

    qsizetype rowstart(qsizetype row) const { return starts[size_t(row)]; }
    // Where the row's characters end, before any line break.
    qsizetype rowend(qsizetype row) const;
    // True when a line break follows the row.
    bool rowbreaks(qsizetype row) const;
    // The laid-out row that holds offset; the last one past them.
    qsizetype rowat(qsizetype offset) const;

private:
    void layoutone();
    qsizetype nextstart(qsizetype start, bool &atend) const;
    qsizetype afterrow(qsizetype row) const;

    charwidths *widths;
    QByteArray bytes;
    qint64 width = 0;
    std::vector<qsizetype> starts;
    qsizetype frontier = 0; // start of the first row not laid out yet
    bool finished = false;
};
