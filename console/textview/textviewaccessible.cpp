// SPDX-License-Identifier: GPL-3.0-or-later
#include "textviewaccessible.h"

#include "textview.h"

#include <algorithm>

textviewaccessible::textviewaccessible(textview *view) : QAccessibleWidget(view, QAccessible::EditableText) {}

QAccessibleInterface *textviewaccessible::create(const QString &classname, QObject *object)
{
    if (classname == u"textview" && object && object->isWidgetType())
        if (auto *view = qobject_cast<textview *>(object))
            return new textviewaccessible(view);
    return nullptr;
}

textview *textviewaccessible::view() const
{
    return static_cast<textview *>(widget());
}

const QString &textviewaccessible::shown() const
{
    // Holding the bytes keeps their buffer, so a new text never has its address.
    const QByteArray now = view()->text();
    if (!made || now.constData() != shownfrom.constData() || now.size() != shownfrom.size()) {
        shownfrom = now;
        shownnow = view()->shown();
        made = true;
    }
    return shownnow;
}

void *textviewaccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State textviewaccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

QString textviewaccessible::text(QAccessible::Text kind) const
{
    // The value is the text itself, as for Qt's own text boxes.
    if (kind == QAccessible::Value)
        return shown();
    return QAccessibleWidget::text(kind);
}

void textviewaccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !view()->hasselection())
        return;
    const qsizetype from = std::min(view()->anchorat(), view()->caretat());
    const qsizetype to = std::max(view()->anchorat(), view()->caretat());
    *startOffset = int(view()->unitsbefore(from));
    *endOffset = int(view()->unitsbefore(to));
}

int textviewaccessible::selectionCount() const
{
    return view()->hasselection() ? 1 : 0;
}

// One selection at most: adding one replaces it.
void textviewaccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void textviewaccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        view()->select(view()->caretat(), view()->caretat());
}

void textviewaccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        view()->select(view()->offsetofunits(startOffset), view()->offsetofunits(endOffset));
}

int textviewaccessible::cursorPosition() const
{
    return int(view()->unitsbefore(view()->caretat()));
}

void textviewaccessible::setCursorPosition(int position)
{
    const qsizetype at = view()->offsetofunits(position);
    view()->select(at, at);
}

QString textviewaccessible::text(int startOffset, int endOffset) const
{
    const QString &all = shown();
    const qsizetype from = std::clamp<qsizetype>(startOffset, 0, all.size());
    const qsizetype to = endOffset < 0 ? all.size() : std::clamp<qsizetype>(endOffset, from, all.size());
    return all.mid(from, to - from);
}

int textviewaccessible::characterCount() const
{
    return int(shown().size());
}

// Rows are laid out only near the view; a character's place elsewhere is
// not known without laying out everything before it.
QRect textviewaccessible::characterRect(int) const
{
    return {};
}

int textviewaccessible::offsetAtPoint(const QPoint &) const
{
    return -1;
}

void textviewaccessible::scrollToSubstring(int, int) {}

QString textviewaccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = offset;
    return {};
}
