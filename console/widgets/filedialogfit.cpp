// SPDX-License-Identifier: GPL-3.0-or-later
#include "filedialogfit.h"

#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QMimeDatabase>
#include <QScreen>
#include <QStyle>
#include <QTreeView>
#include <algorithm>
#include <initializer_list>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// The detail view's columns, as Qt's file system model orders them.
enum column
{
    name,
    size,
    type,
    date
};

// The longest date the model shows: the 28th of every month, late, in a
// year of wide digits.
int datewidth(const QFontMetrics &metrics, const QLocale &locale)
{
    int width = 0;
    for (int month = 1; month <= 12; ++month) {
        const QDateTime late(QDate(2088, month, 28), QTime(20, 58, 58));
        width = std::max(width, metrics.horizontalAdvance(locale.toString(late, QLocale::ShortFormat)));
    }
    return width;
}

int sizewidth(const QFontMetrics &metrics, const QLocale &locale)
{
    int width = 0;
    // Just below each unit's next step: "1000 bytes", "1023.99 KiB" and on.
    for (qint64 bytes = 1000; bytes < (qint64(1) << 50); bytes = bytes * 1024 + 1023)
        width = std::max(width, metrics.horizontalAdvance(locale.formattedDataSize(bytes)));
    return width;
}

// The common types, as the system's file types describe them (a folder's
// "Folder" is shorter than these).
int typewidth(const QFontMetrics &metrics)
{
    const QMimeDatabase types;
    int width = 0;
    for (const QString &name : {u"name.bin"_s, u"name.txt"_s, u"name.pdf"_s, u"name.png"_s, u"name.jpg"_s,
                                u"name.zip"_s, u"name.html"_s, u"name.docx"_s, u"name.xlsx"_s})
        width = std::max(width, metrics.horizontalAdvance(
                                    types.mimeTypeForFile(name, QMimeDatabase::MatchExtension).comment()));
    return width;
}

// The dialog's frame as the window manager draws it; before the dialog was
// first shown, its owner's.
QMargins framemargins(const QWidget &dialog)
{
    const QWidget *framed = dialog.testAttribute(Qt::WA_WState_Created) || !dialog.parentWidget()
                                ? &dialog
                                : dialog.parentWidget()->window();
    const QRect outer = framed->frameGeometry(), inner = framed->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// Sizes each column to its texts; later, never narrower than the user left
// it. Gives their sum.
int fitcolumns(QTreeView &view, bool first)
{
    const QFontMetrics metrics(view.font());
    const QLocale locale = QLocale::system();
    // An item's text sits between margins of the focus frame's width plus
    // one on each side; a slack of one digit takes up uneven digit widths.
    const int margins = 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1) +
                        metrics.horizontalAdvance(u'0');
    const int icon = view.iconSize().isValid() ? view.iconSize().width()
                                               : view.style()->pixelMetric(QStyle::PM_SmallIconSize);
    // What each column most often shows, beyond its header's own caption.
    const int texts[] = {
        metrics.averageCharWidth() * 30 + icon,
        sizewidth(metrics, locale),
        typewidth(metrics),
        datewidth(metrics, locale),
    };
    QHeaderView *header = view.header();
    int columns = 0;
    for (const int section : {name, size, type, date}) {
        const int width = std::max({first ? 0 : header->sectionSize(section),
                                    header->sectionSizeHint(section), texts[section] + margins});
        header->resizeSection(section, width);
        columns += width;
    }
    return columns;
}

class fitonshow : public QObject
{
public:
    explicit fitonshow(QFileDialog &dialog) : QObject(&dialog), dialog(dialog)
    {
        dialog.installEventFilter(this);
    }

protected:
    // Shown and laid out, not yet drawn nor placed: the view's viewport
    // tells what the dialog lacks, and Qt then centres it by its new size
    // over its owner, inside the screen.
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Qt makes its own dialog's widgets only when no native one serves.
        auto *view = dialog.findChild<QTreeView *>(u"treeView"_s);
        if (event->type() != QEvent::Show || !view)
            return false;
        const int columns = fitcolumns(*view, std::exchange(first, false));
        const QSize room = dialog.screen()->availableGeometry().marginsRemoved(framemargins(dialog)).size();
        const int scrollbar = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
        const int missing = std::max(0, columns + scrollbar - view->viewport()->width());
        dialog.resize(QSize(dialog.width() + missing, dialog.height()).boundedTo(room));
        return false;
    }

private:
    QFileDialog &dialog;
    bool first = true;
};

} // namespace

namespace filedialogfit {

void install(QFileDialog &dialog)
{
    new fitonshow(dialog);
}

} // namespace filedialogfit
