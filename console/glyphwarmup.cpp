// SPDX-License-Identifier: GPL-3.0-or-later
#include "glyphwarmup.h"

#include "memo.h"

#include <QEvent>
#include <QTimer>
#include <QTimerEvent>
#include <algorithm>

void glyphwarmup::start(TMemo &memo, long lines, QObject *parent)
{
    new glyphwarmup(memo, lines, parent);
}

glyphwarmup::glyphwarmup(TMemo &memo, long lines, QObject *parent)
    : QObject(parent), memo(&memo), lines(lines)
{
    // Found by name by the scroll benchmark, which waits for it to end.
    setObjectName(QStringLiteral("idlewarmup"));
    memo.viewport()->installEventFilter(this);
}

glyphwarmup::~glyphwarmup()
{
    if (memo)
        memo->viewport()->removeEventFilter(this);
}

bool glyphwarmup::eventFilter(QObject *, QEvent *event)
{
    // Started by the first paint, and a turn of the event loop later, so
    // that what waited for that paint comes first.
    if (event->type() == QEvent::Paint) {
        memo->viewport()->removeEventFilter(this);
        // A zero timer runs when no event is waiting: one page at a time, so
        // that input is served between pages.
        QTimer::singleShot(0, this, [this] { idle.start(0, this); });
    }
    return false;
}

void glyphwarmup::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != idle.timerId())
        return QObject::timerEvent(event);
    if (!memo || !drawpage()) {
        idle.stop();
        deleteLater();
    }
}

bool glyphwarmup::drawpage()
{
    if (!view) {
        // A view of the memo's own document in the memo's font and size: it
        // lays out and draws lines exactly as the memo would.
        view = std::make_unique<TMemo>();
        view->setFont(memo->font());
        view->SendScintilla(TMemo::SCI_SETDOCPOINTER, 0,
                            memo->SendScintillaPtrResult(TMemo::SCI_GETDOCPOINTER));
        view->resize(memo->size());
        page = QImage(memo->viewport()->size(), QImage::Format_RGB32);
    }
    if (next >= lines || next >= view->lines())
        return false;
    view->SendScintilla(TMemo::SCI_SETFIRSTVISIBLELINE, next);
    view->viewport()->render(&page);
    next += std::max(1L, view->SendScintilla(TMemo::SCI_LINESONSCREEN));
    return true;
}
