// SPDX-License-Identifier: GPL-3.0-or-later
// A multi-line text box that holds its UTF-8 bytes exactly, lines separated
// by CR LF: QScintilla, with the few operations the window uses.
#pragma once

#include <QByteArray>
#include <Qsci/qsciscintilla.h>

class TMemo : public QsciScintilla
{
    Q_OBJECT
    Q_PROPERTY(bool readonly READ readonly WRITE setreadonly)
    Q_PROPERTY(bool wordwrap READ wordwrap WRITE setwordwrap)
    Q_PROPERTY(bool scrollbars READ scrollbars WRITE setscrollbars)

public:
    explicit TMemo(QWidget *parent = nullptr);

    // The whole content, line breaks included: raw bytes, not checked as
    // UTF-8. (QsciScintilla::text would decode them.)
    QByteArray text() const;
    // Replaces the content; raises one change, none when it stays the same.
    void settext(const QByteArray &text);
    // Adds a new last line and shows it.
    void addline(const QByteArray &line);
    void clear() override { settext({}); }
    // Replaces the content with a document of the memo's kind made by
    // Scintilla's loader (memodocument), taking over its reference; raises
    // one change.
    void takedocument(void *document);
    // True only when the memo holds no byte at all; copies nothing.
    bool isempty() const;

    bool readonly() const { return isReadOnly(); }
    void setreadonly(bool on) { setReadOnly(on); }
    bool wordwrap() const { return wrapMode() != WrapNone; }
    void setwordwrap(bool on);
    // Scroll bars: the vertical one always, the horizontal one when needed.
    bool scrollbars() const { return scrollbarson; }
    void setscrollbars(bool on);

    // The widget's font is also the text's.
    void setFont(const QFont &font);

signals:
    // Once per change of the content: once per input event that edits it,
    // and once per write.
    void changed();

protected:
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    long send(unsigned int message, unsigned long wparam = 0, long lparam = 0) const;
    const char *bytes() const;
    void usedocument(void *document);
    template <class Write> void quietly(Write write);
    template <class Handle> bool asinput(Handle handle);

    bool scrollbarson = true;
    bool editpending = false;
};
