// SPDX-License-Identifier: GPL-3.0-or-later
#include "filedialogfit.h"

#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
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

int widest(const QFontMetrics &metrics, std::initializer_list<QString> texts)
{
    int width = 0;
    for (const QString &text : texts)
        width = std::max(width, metrics.horizontalAdvance(text));
    return width;
}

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
    const QFileIconProvider icons;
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
        widest(metrics, {icons.type(QFileInfo(u"folder/"_s)), icons.type(QFileInfo(u"name.html"_s)),
                         icons.type(QFileInfo(u"name"_s))}),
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
    // Shown and laid out, not yet drawn: the view's viewport tells what
    // the dialog lacks. Qt placed it by its former size, over its owner;
    // it widens about its middle.
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Qt makes its own dialog's widgets only when no native one serves.
        auto *view = dialog.findChild<QTreeView *>(u"treeView"_s);
        if (event->type() != QEvent::Show || !view)
            return false;
        const int columns = fitcolumns(*view, std::exchange(first, false));
        const QRect room = dialog.screen()->availableGeometry().marginsRemoved(framemargins(dialog));
        const int scrollbar = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
        QRect at = dialog.geometry();
        const int missing = std::max(0, columns + scrollbar - view->viewport()->width());
        at.adjust(-missing / 2, 0, missing - missing / 2, 0);
        at.setSize(at.size().boundedTo(room.size()));
        at.moveLeft(std::clamp(at.left(), room.left(), std::max(room.left(), room.right() - at.width() + 1)));
        at.moveTop(std::clamp(at.top(), room.top(), std::max(room.top(), room.bottom() - at.height() + 1)));
        dialog.setGeometry(at);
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
