// SPDX-License-Identifier: GPL-3.0-or-later
#include "memo.h"

#include "memoaccessible.h"

#include <QAccessible>

#include <algorithm>
#include <cstring>

namespace {

// Every SCN_MODIFIED for an insertion or a deletion runs QScintilla's
// accessibility hook, which counts the characters from the start of the
// document to the change: with these bits on, appending line after line
// grows with the square of the length, and a key typed at the end of the
// start-up text costs 8 ms. So they are on only while assistive technology
// listens (the hook is how it hears of typed text), and never while the
// program writes.
long usermask()
{
    return QAccessible::isActive()
               ? QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT
               : 0;
}

} // namespace

TMemo::TMemo(QWidget *parent) : QsciScintilla(parent)
{
    // Offsets a screen reader can rely on (memoaccessible.h).
    static const bool accessible = (QAccessible::installFactory(&memoaccessible::create), true);
    Q_UNUSED(accessible);
    // A document without a style byte for every text byte: nothing styles
    // the text, and filling those bytes is a third of a large write.
    usedocument(reinterpret_cast<void *>(send(SCI_CREATEDOCUMENT, 0, SC_DOCUMENTOPTION_STYLES_NONE)));
    setFont(font());
    for (int margin = 0; margin < 5; ++margin)
        send(SCI_SETMARGINWIDTHN, margin, 0);
    // The horizontal range follows the widest line laid out so far.
    send(SCI_SETSCROLLWIDTH, 1);
    send(SCI_SETSCROLLWIDTHTRACKING, 1);
    send(SCI_SETMODEVENTMASK, usermask());
    setscrollbars(true);
    // A user edit is told by the document leaving its save point, which
    // needs no modification notices; the memo goes back to one after each.
    connect(this, &QsciScintillaBase::SCN_SAVEPOINTLEFT, this, [this] { editpending = true; });
}

// User edits come from input events: changed() follows once the event is
// handled, when Scintilla is done with the edit.
template <class Handle> bool TMemo::asinput(Handle handle)
{
    send(SCI_SETMODEVENTMASK, usermask());
    const bool handled = handle();
    if (editpending) {
        editpending = false;
        send(SCI_SETSAVEPOINT);
        emit changed();
    }
    return handled;
}

bool TMemo::event(QEvent *event)
{
    return asinput([&] { return QsciScintilla::event(event); });
}

bool TMemo::viewportEvent(QEvent *event)
{
    return asinput([&] { return QsciScintilla::viewportEvent(event); });
}

// The settings Scintilla keeps with the document rather than the view.
void TMemo::usedocument(void *document)
{
    SendScintilla(SCI_SETDOCPOINTER, 0, document);
    SendScintilla(SCI_RELEASEDOCUMENT, 0, document);
    setUtf8(true);
    setEolMode(EolWindows);
}

void TMemo::takedocument(void *document)
{
    const bool wasreadonly = readonly();
    usedocument(document);
    // A loader's document collects no undo steps; from here on it does.
    send(SCI_EMPTYUNDOBUFFER);
    send(SCI_SETUNDOCOLLECTION, 1);
    send(SCI_SETSAVEPOINT);
    send(SCI_SETREADONLY, wasreadonly);
    emit changed();
}

long TMemo::send(unsigned int message, unsigned long wparam, long lparam) const
{
    return SendScintilla(message, wparam, lparam);
}

// The document's own buffer, made contiguous.
const char *TMemo::bytes() const
{
    return static_cast<const char *>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
}

// Runs a write by the program: no notifications, no undo step (the undo
// history would keep a second copy of everything written), and allowed
// while the memo is read-only.
template <class Write> void TMemo::quietly(Write write)
{
    const bool wasreadonly = readonly();
    send(SCI_SETMODEVENTMASK, 0);
    send(SCI_SETREADONLY, 0);
    send(SCI_SETUNDOCOLLECTION, 0);
    write();
    send(SCI_EMPTYUNDOBUFFER);
    send(SCI_SETUNDOCOLLECTION, 1);
    send(SCI_SETSAVEPOINT);
    send(SCI_SETREADONLY, wasreadonly);
    send(SCI_SETMODEVENTMASK, usermask());
}

QByteArray TMemo::text() const
{
    const long length = send(SCI_GETLENGTH);
    return length == 0 ? QByteArray() : QByteArray(bytes(), length);
}

void TMemo::settext(const QByteArray &text)
{
    const long length = send(SCI_GETLENGTH);
    if (length == text.size() && (length == 0 || std::memcmp(bytes(), text.constData(), length) == 0))
        return;
    quietly([&] {
        send(SCI_CLEARALL);
        if (!text.isEmpty())
            SendScintilla(SCI_APPENDTEXT, static_cast<uintptr_t>(text.size()), text.constData());
    });
    emit changed();
}

void TMemo::addline(const QByteArray &line)
{
    const long length = send(SCI_GETLENGTH);
    if (length == 0 && line.isEmpty())
        return;
    const QByteArray appended = length == 0 ? line : QByteArrayLiteral("\r\n") + line;
    // The writes are quiet, so QScintilla tells no screen reader of them: a
    // log's new line is announced here, at the end of what was there. The
    // count decodes only what was added since it was last taken.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(this);
    QAccessibleTextInterface *readable = accessible ? accessible->textInterface() : nullptr;
    const int before = readable ? readable->characterCount() : 0;
    quietly([&] {
        SendScintilla(SCI_APPENDTEXT, static_cast<uintptr_t>(appended.size()), appended.constData());
    });
    if (readable) {
        QAccessibleTextInsertEvent inserted(this, before, QString::fromUtf8(appended));
        QAccessible::updateAccessibility(&inserted);
    }
    // Scrolled into view without moving the caret: once the caret moves,
    // QScintilla's accessibility hook counts every character up to it again.
    const long last = send(SCI_GETLINECOUNT) - 1;
    const long bottom = send(SCI_VISIBLEFROMDOCLINE, last) + send(SCI_WRAPCOUNT, last);
    send(SCI_SETFIRSTVISIBLELINE, std::max(0L, bottom - send(SCI_LINESONSCREEN)));
    emit changed();
}

bool TMemo::isempty() const
{
    return send(SCI_GETLENGTH) == 0;
}

void TMemo::setwordwrap(bool on)
{
    setWrapMode(on ? WrapWord : WrapNone);
    // QScintilla resets the scroll bars whenever wrapping changes.
    setscrollbars(scrollbarson);
}

void TMemo::setscrollbars(bool on)
{
    scrollbarson = on;
    send(SCI_SETHSCROLLBAR, on);
    send(SCI_SETVSCROLLBAR, on);
    // The horizontal bar comes when a line is wider than the view: once
    // shown, it is repainted with every repaint of the memo, and that
    // costs a growing log several milliseconds a block.
    setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TMemo::setFont(const QFont &font)
{
    QWidget::setFont(font);
    QsciScintilla::setFont(font);
}

// Tab moves on to the next control, as in a one-line edit, instead of being
// typed.
bool TMemo::focusNextPrevChild(bool next)
{
    return QWidget::focusNextPrevChild(next);
}
