// SPDX-License-Identifier: GPL-3.0-or-later
// A read-only view of bytes shown as UTF-8, wrapped at its width, that does
// work only for the rows it shows, so that megabytes on one line stay fast.
#pragma once

#include "charwidths.h"
#include "rowlayout.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QByteArray>
#include <QPoint>
#include <QTimer>

#include <map>
#include <memory>

class QMenu;
class QTextLayout;

// Shown: valid UTF-8 as its characters; every byte that is not part of a valid
// sequence as one U+FFFD, as QString::fromUtf8 decodes it; a zero byte and the
// other control characters but tab as their Control Pictures (U+2400 for zero);
// U+2028 and U+2029 as U+2424 and U+FFFC as U+FFFD, since the text engine would
// break the row or leave an empty object there. CR LF, LF and CR break rows.
// Copied: the selected bytes decoded by QString::fromUtf8, so control
// characters and line breaks come through as they are and invalid bytes as
// U+FFFD.
class textview : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // Space between the viewport's edges and the text, in pixels.
    static constexpr int margin = 4;

    explicit textview(QWidget *parent = nullptr);
    ~textview() override;

    void setText(const QByteArray &bytes);
    QByteArray text() const { return bytes; }
    bool isempty() const { return bytes.isEmpty(); }
    void clear();

    bool hasselection() const { return anchor != cursor; }
    // The selection's ends as byte offsets: where it started and the caret.
    qsizetype anchorat() const { return anchor; }
    qsizetype caretat() const { return cursor; }
    void select(qsizetype from, qsizetype to);
    // The whole text as it is shown, for assistive technology: line breaks
    // as they are, other control characters as their pictures.
    QString shown() const;
    // UTF-16 units of shown() before the byte offset, and back.
    qsizetype unitsbefore(qsizetype offset) const;
    qsizetype offsetofunits(qsizetype units) const;
    // The selected bytes as UTF-8 text.
    QString selectedtext() const;
    void selectall();
    void copy();
    // Copy and Select All; the caller owns the menu.
    QMenu *createcontextmenu();

    // Rows at the current width; rowcount lays out the whole text first.
    // Both finish a rewrap to a new width that is still under way.
    qsizetype rowcount();
    QString rowtext(qsizetype row);
    qsizetype toprow() const;

protected:
    bool event(QEvent *e) override;
    void changeEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void timerEvent(QTimerEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    int rowheight() const;
    int pagerows() const;
    qint64 textwidth() const;
    QString shownrow(qsizetype row);
    qsizetype topoffset() const;
    void rewrap();
    void install(rowlayout &&next, qsizetype offset);
    void finishrewrap();
    void syncrows();
    void updatebar();
    void layoutslice();
    QTextLayout &rowlayoutof(qsizetype row);
    void forgetlayouts();
    qsizetype offsetat(QPoint pos);
    void dragto(QPoint pos);
    void restartcaret();
    void paintcaret(QPainter &painter, qsizetype top, int height);

    QByteArray bytes;
    charwidths widths;
    rowlayout rows;
    // Rows at a new width, laid out while idle as far as the top row when
    // that takes long; until then the old rows are shown.
    std::unique_ptr<rowlayout> rewrapped;
    qint64 laidwidth = -1;
    qsizetype anchor = 0;
    qsizetype cursor = 0;
    bool dragging = false;
    bool syncing = false;
    QPoint lastdrag;
    QBasicTimer autoscroll;
    // The caret blinks while the view has focus, as an edit's does.
    QBasicTimer blink;
    bool caretshown = false;
    QTimer idle;
    // Shaped rows of the last paint, so that a scroll step shapes only the new rows.
    std::map<qsizetype, std::unique_ptr<QTextLayout>> shaped;
};
