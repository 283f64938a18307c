// SPDX-License-Identifier: GPL-3.0-or-later
#include "memoaccessible.h"

#include "memo.h"
#include "utf8step.h"

#include <algorithm>

// Answers Qt's accessibility calls for a TMemo by turning UTF-16 offsets into Scintilla's byte
// positions and back. Text reads go through decoded(), which keeps the last bytes with their
// QString and compares them with the live buffer on each call, so edits need not tell it anything.
// Caret, selection and geometry calls go straight to Scintilla, with position() and offset()
// converting on the way. Insertions and deletions both end in replaceText().
memoaccessible::memoaccessible(TMemo *memo) : QAccessibleWidget(memo, QAccessible::EditableText) {}

QAccessibleInterface *memoaccessible::create(const QString &classname, QObject *object)
{
    // A null result lets Qt go on to other factories and class names.
    if (classname == u"TMemo" && object && object->isWidgetType())
        if (auto *memo = qobject_cast<TMemo *>(object))
            return new memoaccessible(memo);
    return nullptr;
}

TMemo *memoaccessible::memo() const
{
    return static_cast<TMemo *>(widget());
}

QByteArrayView memoaccessible::bytes() const
{
    // The view points into Scintilla's own buffer and copies nothing, so it holds only until the
    // document next changes.
    const long length = memo()->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const auto *data =
        static_cast<const char *>(memo()->SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    return length == 0 ? QByteArrayView() : QByteArrayView(data, length);
}

const QString &memoaccessible::decoded() const
{
    // Compared by content: an edit may keep the buffer where it was.
    const QByteArrayView now = bytes();
    // A log grows by lines: only what was added is decoded. A byte that
    // starts no well-formed sequence is a U+FFFD of its own whatever
    // follows, so after an ASCII byte the two parts decode as the whole.
    const qsizetype had = decodedfrom.size();
    // With "ab" cached and "ab\r\nc" in the memo, now[2] is CR, so just "\r\nc" is decoded. If the
    // cache ended in the byte C3 and A9 followed, the two form one character across the seam: A9
    // is not below 0x80, and the whole text is decoded again. The size test comes first, as it
    // keeps now[had] in range.
    if (made && now.size() > had && uchar(now[had]) < 0x80 && now.startsWith(decodedfrom)) {
        const QByteArrayView added = now.sliced(had);
        decodedfrom += added;
        decodednow += QString::fromUtf8(added);
    } else if (!made || now != QByteArrayView(decodedfrom)) {
        // A deep copy: a view would change along with the buffer and always compare equal.
        decodedfrom = now.toByteArray();
        decodednow = QString::fromUtf8(decodedfrom);
        made = true;
    }
    return decodednow;
}

long memoaccessible::position(int offset) const
{
    // Offsets and positions part at the first non-ASCII character: in "é!" the "!" is at offset 1
    // but byte 2.
    return long(bytesfor(bytes(), std::max(offset, 0)));
}

int memoaccessible::offset(long position) const
{
    const QByteArrayView all = bytes();
    return int(unitsin(all, std::clamp<qsizetype>(position, 0, all.size())));
}

void *memoaccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Each cast moves the pointer to that base's own part of the object, which the void pointer
    // could not do later.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State memoaccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = memo()->readonly();
    state.editable = !memo()->readonly();
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

QString memoaccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Value)
        return decoded();
    return QAccessibleWidget::text(kind);
}

void memoaccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || selectionCount() == 0)
        return;
    *startOffset = offset(memo()->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
    *endOffset = offset(memo()->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND));
}

int memoaccessible::selectionCount() const
{
    return memo()->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEMPTY) ? 0 : 1;
}

// One selection at most: adding one replaces it.
void memoaccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void memoaccessible::removeSelection(int selectionIndex)
{
    // Going to the caret's own position drops the selection and leaves the caret where it is.
    if (selectionIndex == 0)
        setCursorPosition(cursorPosition());
}

void memoaccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    // The anchor goes to the start and the caret to the end, so cursorPosition() then gives
    // endOffset.
    if (selectionIndex == 0)
        memo()->SendScintilla(QsciScintillaBase::SCI_SETSEL, position(startOffset), position(endOffset));
}

int memoaccessible::cursorPosition() const
{
    return offset(memo()->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
}

void memoaccessible::setCursorPosition(int position)
{
    memo()->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, this->position(position));
}

QString memoaccessible::text(int startOffset, int endOffset) const
{
    const QString &all = decoded();
    const qsizetype from = std::clamp<qsizetype>(startOffset, 0, all.size());
    // In a text of 5 units, (3, -1) gives the last two, and (4, 2) gives nothing because the end
    // is raised to 4.
    const qsizetype to = endOffset < 0 ? all.size() : std::clamp<qsizetype>(endOffset, from, all.size());
    return all.mid(from, to - from);
}

int memoaccessible::characterCount() const
{
    // TMemo::addline asks for this before it appends, which also brings the cache up to date, so
    // the next read decodes the new line alone.
    return int(decoded().size());
}

QRect memoaccessible::characterRect(int offset) const
{
    const long at = position(offset);
    const long next = memo()->SendScintilla(QsciScintillaBase::SCI_POSITIONAFTER, at);
    const int x = int(memo()->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, at));
    const int y = int(memo()->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, at));
    const int right = int(memo()->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, next));
    const long line = memo()->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, at);
    const int height = int(memo()->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, line));
    const QPoint topleft = memo()->viewport()->mapToGlobal(QPoint(x, y));
    // At a line's end the next position lies on the line below, further left, and at the text's
    // end it is the same one; the width is then 1, not negative or zero.
    return QRect(topleft, QSize(std::max(1, right - x), height));
}

int memoaccessible::offsetAtPoint(const QPoint &point) const
{
    const QPoint local = memo()->viewport()->mapFromGlobal(point);
    const long at =
        memo()->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINTCLOSE, local.x(), local.y());
    // Scintilla gives -1 when no character is near; offset() would clamp that to 0 and name the
    // first character.
    return at < 0 ? -1 : offset(at);
}

void memoaccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // Scintilla favours the second position when the range does not fit, so the start stays in
    // view.
    memo()->SendScintilla(QsciScintillaBase::SCI_SCROLLRANGE, position(endIndex), position(startIndex));
}

// The text is plain: one run without attributes.
QString memoaccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}

void memoaccessible::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void memoaccessible::insertText(int offset, const QString &text)
{
    replaceText(offset, offset, text);
}

void memoaccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    if (memo()->readonly())
        return;
    const QByteArray utf8 = text.toUtf8();
    // Both offsets are converted before the text changes, while they still describe it. The target
    // is a range apart from the user's selection.
    memo()->SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, position(startOffset), position(endOffset));
    // The length is passed in bytes, and an empty text simply deletes the target.
    memo()->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, utf8.size(), utf8.constData());
}
