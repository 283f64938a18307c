// SPDX-License-Identifier: GPL-3.0-or-later
#include "textview.h"

#include "textviewaccessible.h"
#include "utf8step.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>

namespace {
// Background layout gives way to the event loop this often.
constexpr qint64 slicenanoseconds = 4'000'000;
// One row a tick, so a pointer held above or below the view scrolls by about 20 rows a second.
constexpr int autoscrollmilliseconds = 50;

// What shownrow shows in place of a code unit.
QChar shownunit(QChar unit)
{
    const char16_t code = unit.unicode();
    // A tab is below 0x20 as well, but shown() hands it back unchanged, so the layout's tab stops
    // still apply. One unit replaces one, which keeps positions in the shown text equal to those
    // in the plain text.
    if (code < 0x20 || code == 0x7F || code == 0x2028 || code == 0x2029 || code == 0xFFFC)
        return QChar(char16_t(charwidths::shown(code)));
    return unit;
}
} // namespace

// rows keeps a pointer to widths, as does each rowlayout that rewrap makes, so widths has to
// outlive them and a font change alters it in place.
textview::textview(QWidget *parent) : QAbstractScrollArea(parent), widths(font()), rows(widths)
{
    static const bool accessible = (QAccessible::installFactory(&textviewaccessible::create), true);
    Q_UNUSED(accessible);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    horizontalScrollBar()->setRange(0, 0); // rows wrap, so there is nothing to scroll sideways
    // An interval of 0 fires once the waiting events have been handled, so input and painting get
    // their turn between two slices.
    idle.setInterval(0);
    connect(&idle, &QTimer::timeout, this, &textview::layoutslice);
    rewrap();
}

textview::~textview() = default;

void textview::setText(const QByteArray &text)
{
    // Only while assistive technology listens: it costs copies of the text.
    const bool tell = QAccessible::isActive();
    const QString removed = tell ? shown() : QString();
    bytes = text;
    rewrapped.reset();
    rows.settext(bytes);
    forgetlayouts();
    anchor = cursor = 0;
    dragging = false;
    autoscroll.stop();
    // With syncing set, the scroll that setValue causes only asks for a repaint; syncrows below
    // then lays out the first page and sets the bar's range.
    syncing = true;
    verticalScrollBar()->setValue(0);
    syncing = false;
    syncrows();
    if (tell) {
        QAccessibleTextUpdateEvent event(this, 0, removed, shown());
        QAccessible::updateAccessibility(&event);
    }
}

void textview::clear()
{
    setText({});
}

QString textview::selectedtext() const
{
    const qsizetype from = std::min(anchor, cursor);
    return QString::fromUtf8(QByteArrayView(bytes).sliced(from, std::max(anchor, cursor) - from));
}

void textview::selectall()
{
    select(0, bytes.size());
}

void textview::copy()
{
    if (hasselection())
        QGuiApplication::clipboard()->setText(selectedtext());
}

QMenu *textview::createcontextmenu()
{
    auto *menu = new QMenu(this);
    QAction *copyaction = menu->addAction(tr("Copy"));
    copyaction->setShortcut(QKeySequence::Copy);
    copyaction->setEnabled(hasselection());
    connect(copyaction, &QAction::triggered, this, &textview::copy);
    QAction *allaction = menu->addAction(tr("Select All"));
    allaction->setShortcut(QKeySequence::SelectAll);
    allaction->setEnabled(!isempty());
    connect(allaction, &QAction::triggered, this, &textview::selectall);
    return menu;
}

// An exact count needs the whole text laid out, however long that takes. A pending rewrap is
// installed first, since its rows replace the current ones.
qsizetype textview::rowcount()
{
    finishrewrap();
    rows.layoutall();
    updatebar();
    return rows.rows();
}

QString textview::rowtext(qsizetype row)
{
    finishrewrap();
    return shownrow(row);
}

// Unlike rowtext, this leaves a pending rewrap alone: paintEvent gets here through rowlayoutof and
// must not have its rows exchanged halfway through a paint. A row past the end gives an empty
// string.
QString textview::shownrow(qsizetype row)
{
    rows.layoutrows(row + 1);
    if (row < 0 || row >= rows.rows())
        return {};
    const qsizetype start = rows.rowstart(row);
    QString text = QString::fromUtf8(QByteArrayView(bytes).sliced(start, rows.rowend(row) - start));
    for (QChar &unit : text)
        unit = shownunit(unit);
    return text;
}

QString textview::shown() const
{
    QString text = QString::fromUtf8(bytes);
    for (QChar &unit : text)
        if (unit != u'\t' && unit != u'\n' && unit != u'\r')
            unit = shownunit(unit);
    return text;
}

qsizetype textview::unitsbefore(qsizetype offset) const
{
    return unitsin(bytes, std::clamp<qsizetype>(offset, 0, bytes.size()));
}

qsizetype textview::offsetofunits(qsizetype units) const
{
    return bytesfor(bytes, units);
}

qsizetype textview::toprow() const
{
    return verticalScrollBar()->value();
}

int textview::rowheight() const
{
    return std::max(1, fontMetrics().lineSpacing());
}

// Whole rows below the top margin, at least 1 so that a very low view still scrolls. Callers lay
// out one row more, for the one cut off at the bottom.
int textview::pagerows() const
{
    return std::max(1, (viewport()->height() - margin) / rowheight());
}

qint64 textview::textwidth() const
{
    // In 1/64 pixel, as rowlayout takes it: 600 pixels between the margins give 38400.
    return qint64(std::max(0, viewport()->width() - 2 * margin)) * 64;
}

qsizetype textview::topoffset() const
{
    const qsizetype top = std::min(toprow(), rows.rows() - 1);
    return top >= 0 ? rows.rowstart(top) : 0;
}

// A new width or font moves every row break: lay out again from the start as
// far as the top row, which keeps the text it started with. Far into a long
// text that takes a while, and the rest is left to idle time.
void textview::rewrap()
{
    const qsizetype offset = topoffset();
    // resizeEvent compares with this, so that a change of height alone does not lay the text out
    // again.
    laidwidth = textwidth();
    rowlayout next(widths);
    next.settext(bytes);
    next.setwidth(laidwidth);
    // One slice is tried at once, which spares a short text the wait for idle time. If it runs
    // out, the old rows stay on show until finishrewrap swaps in the new ones.
    if (next.layoutthrough(offset, slicenanoseconds)) {
        rewrapped.reset();
        install(std::move(next), offset);
    } else {
        rewrapped = std::make_unique<rowlayout>(std::move(next));
        idle.start();
    }
}

void textview::install(rowlayout &&next, qsizetype offset)
{
    rows = std::move(next);
    forgetlayouts();
    // The row that now holds the first character of the old top row: with new starts 0, 30 and 60,
    // offset 40 puts row 1 on top.
    const qsizetype top = rows.rowat(offset);
    rows.layoutrows(top + pagerows() + 1);
    updatebar();
    syncing = true;
    verticalScrollBar()->setValue(int(std::min<qsizetype>(top, INT_MAX)));
    syncing = false;
    syncrows();
}

void textview::finishrewrap()
{
    if (!rewrapped)
        return;
    // Asked afresh, as the view may have scrolled since the rewrap began.
    const qsizetype offset = topoffset();
    rewrapped->layoutthrough(offset);
    // rewrapped has to be empty before install runs, whose updatebar would otherwise keep the idle
    // timer going.
    const std::unique_ptr<rowlayout> next = std::move(rewrapped);
    install(std::move(*next), offset);
}

// Lays out what the view shows and brings the scroll bar in step.
void textview::syncrows()
{
    if (!syncing) {
        rows.layoutrows(toprow() + pagerows() + 1);
        updatebar();
    }
    viewport()->update();
}

void textview::updatebar()
{
    QScrollBar *bar = verticalScrollBar();
    const int page = pagerows();
    const qsizetype last = std::max<qsizetype>(0, rows.estimatedrows() - page);
    // setRange can clamp the value and so call scrollContentsBy, which would lay out rows and
    // update the bar again; syncing reduces that to a repaint.
    const bool wassyncing = std::exchange(syncing, true);
    bar->setPageStep(page);
    bar->setSingleStep(1);
    bar->setRange(0, int(std::min<qsizetype>(last, INT_MAX)));
    syncing = wassyncing;
    // layoutslice has nothing left to do once the rows are complete and no others wait to replace
    // them; until then the timer must run.
    if (rows.complete() && !rewrapped)
        idle.stop();
    else if (!idle.isActive())
        idle.start();
}

// The rest of the text is laid out in slices while the window is idle, so
// that the scroll bar soon tells the truth and a jump seldom waits.
void textview::layoutslice()
{
    if (rewrapped) {
        const qsizetype offset = topoffset();
        if (rewrapped->layoutthrough(offset, slicenanoseconds))
            finishrewrap();
        return;
    }
    rows.layoutfor(slicenanoseconds);
    updatebar();
}

QTextLayout &textview::rowlayoutof(qsizetype row)
{
    // A reference to the row's slot, empty until the row is shaped, so that assigning known below
    // also stores the layout for the next call.
    std::unique_ptr<QTextLayout> &known = shaped[row];
    if (known)
        return *known;
    known = std::make_unique<QTextLayout>(shownrow(row), font());
    QTextOption option;
    // rowlayout has already settled where rows end; wrapping again here would leave text on a
    // second line that nothing creates.
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    // From 1/64 pixel back to pixels, so that drawn tab stops fall where nextstart measured them.
    option.setTabStopDistance(widths.tabstop() / 64.0);
    known->setTextOption(option);
    known->beginLayout();
    QTextLine line = known->createLine();
    if (line.isValid())
        line.setPosition(QPointF(0, 0));
    known->endLayout();
    return *known;
}

void textview::forgetlayouts()
{
    shaped.clear();
}

bool textview::event(QEvent *e)
{
    // Qt sends this event before it lets a shortcut fire; accepting it brings the key to
    // keyPressEvent instead of to a window's shortcut for the same keys.
    if (e->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(e);
        if (key == QKeySequence::Copy || key == QKeySequence::SelectAll) {
            e->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

void textview::changeEvent(QEvent *e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        // Before rewrap, which measures the characters with these widths.
        widths.setfont(font());
        forgetlayouts();
        rewrap();
    }
}

void textview::paintEvent(QPaintEvent *e)
{
    QPainter painter(viewport());
    const qsizetype top = toprow();
    const int height = rowheight();
    // Two more than the whole rows that fit, to cover a partial one at the foot: height 100 with
    // rows of 16 gives 8.
    const int shown = viewport()->height() / height + 2;
    rows.layoutrows(top + shown);

    const QPalette::ColorGroup group = !isEnabled()       ? QPalette::Disabled
                                       : isActiveWindow() ? QPalette::Active
                                                          : QPalette::Inactive;
    const QPalette &colours = palette();
    painter.setPen(colours.color(group, QPalette::Text));
    QTextLayout::FormatRange highlight;
    highlight.format.setBackground(colours.brush(group, QPalette::Highlight));
    highlight.format.setForeground(colours.brush(group, QPalette::HighlightedText));
    const qreal breakwidth = fontMetrics().horizontalAdvance(QLatin1Char(' '));
    const qsizetype from = std::min(anchor, cursor);
    const qsizetype to = std::max(anchor, cursor);
    const QRect dirty = e->rect();

    // From the row above the top, whose foot shows in the margin, as it does
    // after a scroll moved the pixels.
    const qsizetype first = std::max<qsizetype>(0, top - 1);
    // Only layouts of rows in or next to the view are kept, so that scrolling through a long text
    // does not pile them up.
    shaped.erase(shaped.begin(), shaped.lower_bound(first));
    shaped.erase(shaped.lower_bound(top + shown), shaped.end());
    for (qsizetype row = first; row < rows.rows() && row < top + shown; ++row) {
        const int y = margin + int(row - top) * height;
        if (y + height < dirty.top())
            continue;
        if (y > dirty.bottom())
            break;
        const QTextLayout &layout = rowlayoutof(row);
        const qsizetype start = rows.rowstart(row);
        const qsizetype end = rows.rowend(row);
        QList<QTextLayout::FormatRange> selections;
        // The part of the row that is selected, in bytes: a selection from 50 to 100 on a row from
        // 40 to 80 covers 50 to 80. QTextLayout counts in units from the row's start, hence the
        // conversion.
        if (std::max(from, start) < std::min(to, end)) {
            const QByteArrayView line = QByteArrayView(bytes).sliced(start, end - start);
            highlight.start = int(unitsin(line, std::max(from, start) - start));
            highlight.length = int(unitsin(line, std::min(to, end) - start)) - highlight.start;
            selections.append(highlight);
        }
        layout.draw(&painter, QPointF(margin, y), selections);
        // A selected line break shows as a blank's width of highlight.
        if (from <= end && to > end && rows.rowbreaks(row)) {
            const qreal x = margin + layout.lineAt(0).naturalTextWidth();
            painter.fillRect(QRectF(x, y, breakwidth, height), highlight.format.background());
        }
    }
    if (caretshown && hasFocus())
        paintcaret(painter, top, height);
}

void textview::paintcaret(QPainter &painter, qsizetype top, int height)
{
    const qsizetype row = rows.rowat(cursor);
    if (row < top || row >= rows.rows() || row >= top + pagerows() + 1)
        return;
    // Past the rows laid out so far: below the view.
    if (row == rows.rows() - 1 && cursor > rows.rowend(row) && !rows.complete())
        return;
    const qsizetype start = rows.rowstart(row);
    const QByteArrayView line = QByteArrayView(bytes).sliced(start, rows.rowend(row) - start);
    // A cursor inside the row's line break is drawn at the end of its characters.
    const int unit = int(unitsin(line, std::min(cursor, rows.rowend(row)) - start));
    const qreal x = margin + rowlayoutof(row).lineAt(0).cursorToX(unit);
    const int y = margin + int(row - top) * height;
    painter.fillRect(QRectF(x, y, 1, height), palette().brush(QPalette::Text));
}

// Shown at once after a move or a focus change, then blinking at the
// platform's rate; a rate of 0 means no blinking.
void textview::restartcaret()
{
    caretshown = hasFocus();
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    // The flash time covers on and off together, so each lasts half of it: 1000 gives 500
    // milliseconds.
    if (caretshown && flash > 0)
        blink.start(flash / 2, this);
    else
        blink.stop();
    viewport()->update();
}

void textview::focusInEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusInEvent(e);
    restartcaret();
}

void textview::focusOutEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusOutEvent(e);
    restartcaret();
}

void textview::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    if (textwidth() != laidwidth)
        rewrap();
    else
        syncrows();
}

// A move of less than a page shifts the pixels already drawn and leaves the uncovered strip to
// paint. A larger one, or one made under syncing, repaints the whole view.
void textview::scrollContentsBy(int, int dy)
{
    if (syncing || std::abs(dy) >= pagerows()) {
        syncrows();
        return;
    }
    rows.layoutrows(toprow() + pagerows() + 1);
    updatebar();
    // The bar counts rows and the viewport pixels: dy of -3 with rows of 16 moves the picture up
    // by 48.
    viewport()->scroll(0, dy * rowheight());
}

void textview::keyPressEvent(QKeyEvent *e)
{
    QScrollBar *bar = verticalScrollBar();
    if (e == QKeySequence::SelectAll) {
        selectall();
    } else if (e == QKeySequence::Copy) {
        copy();
    } else if (e->key() == Qt::Key_PageDown) {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    } else if (e->key() == Qt::Key_PageUp) {
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    } else if (e->key() == Qt::Key_Down) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    } else if (e->key() == Qt::Key_Up) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    } else if (e->key() == Qt::Key_Home) {
        bar->setValue(0);
    } else if (e->key() == Qt::Key_End) {
        // The bar's maximum rests on an estimate until the last row is laid out, so the layout is
        // completed before the jump.
        finishrewrap();
        rows.layoutall();
        updatebar();
        bar->setValue(bar->maximum());
    } else {
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    e->accept();
}

qsizetype textview::offsetat(QPoint pos)
{
    const int y = pos.y() - margin;
    const int height = rowheight();
    // Rounds down above the view too: with rows of 16 and top row 10, y of -1 gives row 9 and -17
    // gives row 8, where plain division would give 10 and 9.
    const qsizetype row = toprow() + (y >= 0 ? y / height : -1 - (-y - 1) / height);
    if (row < 0)
        return 0;
    rows.layoutrows(row + 1);
    if (row >= rows.rows())
        return bytes.size();
    const int unit = rowlayoutof(row).lineAt(0).xToCursor(pos.x() - margin);
    const qsizetype start = rows.rowstart(row);
    return start + bytesfor(QByteArrayView(bytes).sliced(start, rows.rowend(row) - start), unit);
}

// from becomes the fixed end and to the end with the caret, so from may be the larger. Both are
// clamped to the text.
void textview::select(qsizetype from, qsizetype to)
{
    anchor = std::clamp<qsizetype>(from, 0, bytes.size());
    cursor = std::clamp<qsizetype>(to, 0, bytes.size());
    restartcaret();
    if (QAccessible::isActive()) {
        const int caret = int(unitsbefore(cursor));
        const int start = int(unitsbefore(std::min(anchor, cursor)));
        const int end = int(unitsbefore(std::max(anchor, cursor)));
        QAccessibleTextSelectionEvent selection(this, start, end);
        selection.setCursorPosition(caret);
        QAccessible::updateAccessibility(&selection);
        QAccessibleTextCursorEvent moved(this, caret);
        QAccessible::updateAccessibility(&moved);
    }
}

void textview::dragto(QPoint pos)
{
    lastdrag = pos;
    select(anchor, offsetat(pos));
}

void textview::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    const QPoint pos = e->position().toPoint();
    if (e->modifiers() & Qt::ShiftModifier) {
        dragto(pos);
    } else {
        const qsizetype at = offsetat(pos);
        select(at, at);
        lastdrag = pos;
    }
    dragging = true;
    e->accept();
}

void textview::mouseMoveEvent(QMouseEvent *e)
{
    if (!dragging || !(e->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(e);
        return;
    }
    const QPoint pos = e->position().toPoint();
    dragto(pos);
    if (pos.y() < 0 || pos.y() >= viewport()->height())
        autoscroll.start(autoscrollmilliseconds, this);
    else
        autoscroll.stop();
    e->accept();
}

void textview::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !dragging) {
        QAbstractScrollArea::mouseReleaseEvent(e);
        return;
    }
    dragging = false;
    autoscroll.stop();
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The selection clipboard, on platforms that have one, is filled once when the drag ends
    // rather than at each move.
    if (hasselection() && clipboard->supportsSelection())
        clipboard->setText(selectedtext(), QClipboard::Selection);
    e->accept();
}

void textview::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(e);
        return;
    }
    const qsizetype at = offsetat(e->position().toPoint());
    const qsizetype row = rows.rowat(at);
    if (row >= rows.rows()) {
        e->accept();
        return;
    }
    const qsizetype start = rows.rowstart(row);
    const QByteArrayView line = QByteArrayView(bytes).sliced(start, rows.rowend(row) - start);
    const QString text = shownrow(row);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    const qsizetype unit = unitsin(line, at - start);
    finder.setPosition(unit);
    // A position at the start of a word has to stay, as toPreviousBoundary would leave the word.
    // In "foo bar", unit 4 stays and unit 5 goes back to 4; both selections end at 7.
    qsizetype first = finder.isAtBoundary() && (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
                          ? unit
                          : finder.toPreviousBoundary();
    finder.setPosition(unit);
    qsizetype last = finder.toNextBoundary();
    first = first < 0 ? 0 : first;
    last = last < 0 ? text.size() : last;
    select(start + bytesfor(line, first), start + bytesfor(line, last));
    dragging = false;
    e->accept();
}

void textview::contextMenuEvent(QContextMenuEvent *e)
{
    const std::unique_ptr<QMenu> menu(createcontextmenu());
    menu->exec(e->globalPos());
}

void textview::timerEvent(QTimerEvent *e)
{
    if (e->timerId() == blink.timerId()) {
        caretshown = !caretshown;
        viewport()->update();
        return;
    }
    if (e->timerId() != autoscroll.timerId()) {
        QAbstractScrollArea::timerEvent(e);
        return;
    }
    QScrollBar *bar = verticalScrollBar();
    if (lastdrag.y() < 0)
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (lastdrag.y() >= viewport()->height())
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // The text has moved under a resting pointer, so the selection's end is worked out again from
    // the last position.
    dragto(lastdrag);
}
