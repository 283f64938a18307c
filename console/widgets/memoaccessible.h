// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader reads of a TMemo. QScintilla's own interface counts
// Scintilla's characters, where a noncharacter such as U+FDD0 is three
// invalid bytes and a pair is one: its count then runs past the text that
// it gives. Here every offset is a UTF-16 unit of the decoded text, as in
// Qt's own text boxes.
#pragma once

#include <QAccessibleWidget>
#include <QByteArray>
#include <QString>

class TMemo;

class memoaccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface
{
public:
    explicit memoaccessible(TMemo *memo);
    // Factory for QAccessible::installFactory: TMemo's own class name comes
    // before QScintilla's in the lookup.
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

    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

private:
    TMemo *memo() const;
    QByteArrayView bytes() const;
    // The whole text decoded, made again only when the bytes changed.
    const QString &decoded() const;
    long position(int offset) const;
    int offset(long position) const;

    mutable QByteArray decodedfrom;
    mutable QString decodednow;
    mutable bool made = false;
};
