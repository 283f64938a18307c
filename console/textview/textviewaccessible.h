// SPDX-License-Identifier: GPL-3.0-or-later
// What assistive technology reads of a textview: its shown text, the caret
// and the selection, through Qt's accessible text interface. Offsets are
// UTF-16 units of textview::shown(). The view installs the factory.
#pragma once

#include <QAccessibleWidget>
#include <QByteArray>
#include <QString>

class textview;

class textviewaccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit textviewaccessible(textview *view);

    // Qt's factory hook: the interface for a textview, none for the rest.
    static QAccessibleInterface *create(const QString &classname, QObject *object);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text kind) const override;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

private:
    textview *view() const;
    // shown(), made again only when the view holds other bytes.
    const QString &shown() const;

    mutable QByteArray shownfrom;
    mutable QString shownnow;
    mutable bool made = false;
};
